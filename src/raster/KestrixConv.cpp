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
  std::uint32_t P = 0;
  std::memcpy(&P, Src, PixelFormatBytes[F]);  // little-endian host
  std::uint32_t Result = 0;
  int Shift = 0;
  for (int C = 0; C < kChannelCount; ++C) {
    const int Bits = PixelFormatBits[F][C];
    Result |= static_cast<std::uint32_t>(ChannelExpand[Bits][(P >> Shift) & ChannelMask[Bits]]) << (8 * C);
    Shift += Bits;
  }
  return Result;
}

void ConvertPixels(const void* Src, std::uint32_t* Dest, int Count, TPixelFormat F) {
  assert(F < kPixelFormatCount);
  if (Count <= 0) return;
  const auto* Bytes = static_cast<const std::uint8_t*>(Src);
  switch (F) {
    case pfX8R8G8B8:
      std::memcpy(Dest, Bytes, static_cast<std::size_t>(Count) * 4);
      for (int I = 0; I < Count; ++I) Dest[I] |= kAlphaMask;
      break;
    case pfA8R8G8B8:
      std::memcpy(Dest, Bytes, static_cast<std::size_t>(Count) * 4);
      break;
    case pfA8:
      for (int I = 0; I < Count; ++I) Dest[I] = static_cast<std::uint32_t>(Bytes[I]) << kAlphaShift | kWhite;
      break;
    default:
      for (int I = 0; I < Count; ++I) Dest[I] = UnpackPixel(Bytes + I * PixelFormatBytes[F], F);
      break;
  }
}
