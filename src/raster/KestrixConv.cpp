/*
 * Turns pixels of the table-described formats into 32-bit words, with a direct copy or shift for
 * three layouts and UnpackPixel for the others.
 */
#include "raster/KestrixConv.h"

#include <cassert>
#include <cstring>

namespace {
constexpr std::uint32_t kAlphaMask = 0xFF000000u;
constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr int kAlphaShift = 24;
}  // namespace

std::uint32_t UnpackPixel(const void* Src, TPixelFormat F) {
  assert(F < kPixelFormatCount);
  std::uint32_t p = 0;
  // Bytes beyond the format's size stay 0, and Src needs no alignment.
  std::memcpy(&p, Src, PixelFormatBytes[F]);  // little-endian host
  std::uint32_t result = 0;
  int shift = 0;
  for (int c = 0; c < kChannelCount; ++c) {
    // Channels are read from the lowest bit upwards; each is widened by table to a byte, and
    // channel c lands in byte c.
    const int bits = PixelFormatBits[F][c];
    result |= static_cast<std::uint32_t>(ChannelExpand[bits][(p >> shift) & ChannelMask[bits]]) << (8 * c);
    shift += bits;
  }
  return result;
}

void ConvertPixels(const void* Src, std::uint32_t* Dest, int Count, TPixelFormat F) {
  assert(F < kPixelFormatCount);
  if (Count <= 0) return;
  const auto* src = static_cast<const std::uint8_t*>(Src);
  switch (F) {
    case pfX8R8G8B8:
      std::memcpy(Dest, src, static_cast<std::size_t>(Count) * 4);
      // Whatever the source's top byte holds, alpha becomes 255.
      for (int i = 0; i < Count; ++i) Dest[i] |= kAlphaMask;
      break;
    case pfA8R8G8B8:
      std::memcpy(Dest, src, static_cast<std::size_t>(Count) * 4);
      break;
    case pfA8:
      for (int i = 0; i < Count; ++i) Dest[i] = static_cast<std::uint32_t>(src[i]) << kAlphaShift | kWhite;
      break;
    default:
      for (int i = 0; i < Count; ++i) Dest[i] = UnpackPixel(src + i * PixelFormatBytes[F], F);
      break;
  }
}
