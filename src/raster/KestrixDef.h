// Packed pixel formats of texture data. A packed pixel is a little-endian
// integer of PixelFormatBytes[F] bytes whose channel fields lie next to each
// other from bit 0 up: blue, green, red, alpha (0 bits: absent, reads as 255).
#pragma once

#include <array>
#include <cstdint>

enum TPixelFormat : std::uint8_t {
  pfR2G3B3,  // byte: bbb in bits 0-2, ggg in 3-5, rr in 6-7
  pfR5G6B5,
  pfX8R8G8B8,  // stored-pixel layout, alpha byte ignored
  pfX1R5G5B5,
  pfX4R4G4B4,
  pfA8R8G8B8,  // stored-pixel layout
  pfA1R5G5B5,
  pfA4R4G4B4,
  pfA8R2G3B3,
  pfA2R2G2B2,
  pfA8,       // alpha only; colour white
  pfUnknown,  // no data
};

constexpr int kPixelFormatCount = pfUnknown + 1;
constexpr int kMaxChannelBits = 8;
constexpr int kChannelValues = 256;

enum TChannel { chBlue, chGreen, chRed, chAlpha, kChannelCount };

inline constexpr std::array<std::uint8_t, kPixelFormatCount> PixelFormatBytes{1, 2, 4, 2, 2, 4, 2, 2, 2, 1, 1, 0};

// Bits per channel, in the order blue, green, red, alpha.
inline constexpr std::array<std::array<std::uint8_t, kChannelCount>, kPixelFormatCount> PixelFormatBits{{
    {3, 3, 2, 0},
    {5, 6, 5, 0},
    {8, 8, 8, 0},
    {5, 5, 5, 0},
    {4, 4, 4, 0},
    {8, 8, 8, 8},
    {5, 5, 5, 1},
    {4, 4, 4, 4},
    {3, 3, 2, 8},
    {2, 2, 2, 2},
    {0, 0, 0, 8},
    {0, 0, 0, 0},
}};

// 2^n - 1 for n = 0 ... 8.
inline constexpr std::array<std::uint32_t, kMaxChannelBits + 1> ChannelMask{0, 1, 3, 7, 15, 31, 63, 127, 255};

// ChannelExpand[n][v]: the n-bit value v scaled to 0 ... 255, to nearest (no
// ties occur). n = 0 has the single entry 255, so an absent channel is full;
// entries at v >= 2^n are never read and hold 255.
inline constexpr auto ChannelExpand = [] {
  std::array<std::array<std::uint8_t, kChannelValues>, kMaxChannelBits + 1> T{};
  for (int N = 0; N <= kMaxChannelBits; ++N) {
    const std::uint32_t Top = ChannelMask[N];
    for (std::uint32_t V = 0; V < kChannelValues; ++V)
      T[N][V] = static_cast<std::uint8_t>(V >= Top ? 255 : (2 * V * 255 + Top) / (2 * Top));
  }
  return T;
}();
