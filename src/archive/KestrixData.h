// Writes KXDb archives as TKXDb reads them: header, then per record its
// 44-byte header and zlib stream (best compression; MD5 of the plain data;
// XTEA over the stream when a key is given), then the key table.
// Deterministic: the same records in the same order give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/KestrixDb.h"
#include "archive/KestrixXTEA.h"

class TStreamEx;

struct TKXSecureKey {
  TXteaKey Key{};
  TXteaBlock InitVector{};
};

class TKXDataWriter {
public:
  // Compresses (and encrypts) at once. Throws std::invalid_argument for a
  // record the reader could never deliver: empty data, a key already added
  // (letter case ignored), or an archive that would outgrow 32-bit offsets.
  void Add(const std::string& Key, std::uint16_t Type, double Stamp, std::span<const std::uint8_t> Data,
           const TKXSecureKey* Secure = nullptr);
  std::size_t Count() const { return FRecords.size(); }

  // The whole archive, written from position 0; false when a write fell short.
  [[nodiscard]] bool SaveToStream(TStreamEx& Stream) const;
  // Whole or not at all: an existing file keeps its bytes on any failure,
  // and Error says why.
  [[nodiscard]] bool SaveToFile(const std::string& FileName, std::string& Error) const;
  [[nodiscard]] bool SaveToFile(const std::string& FileName) const {
    std::string Ignored;
    return SaveToFile(FileName, Ignored);
  }

private:
  struct TPending {
    TRecordInfo Info;
    std::vector<std::uint8_t> Packed;
  };
  std::vector<TPending> FRecords;
  std::uint64_t FEnd = KXLayout::kHeaderSize;  // where the next record header goes
};
