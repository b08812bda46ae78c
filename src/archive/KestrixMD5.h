// MD5 message digest (RFC 1321), for verifying inflated archive records.
// Feed bytes in any pieces with Update; Final pads and yields the 16-byte digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using TMD5Digest = std::array<std::uint8_t, 16>;

class TMD5 {
public:
  TMD5();
  void Update(const void* Data, std::size_t Size);
  // Ends the message; the object must be re-created before hashing another.
  TMD5Digest Final();

private:
  static constexpr std::size_t kBlockSize = 64;
  void Transform(const std::uint8_t* Block);

  std::array<std::uint32_t, 4> FState;
  std::uint64_t FLength = 0;  // bytes fed so far
  std::array<std::uint8_t, kBlockSize> FBuffer{};
  std::size_t FBuffered = 0;
};

TMD5Digest MD5Digest(const void* Data, std::size_t Size);
