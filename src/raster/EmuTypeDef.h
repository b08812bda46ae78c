// The rasterizer's shared records (quad corners, corner colours, texture area,
// rectangles) and its colour primitives. Stored pixels are 0xAARRGGBB,
// interface colours 0xAABBGGRR; SwapRedBlue turns one into the other.
#pragma once

#include <cstdint>

#include "platform/CpuFeatures.h"
#include "raster/Vectors2.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

// Left, top, right, bottom; right and bottom exclusive.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Corners in drawing order; from a rectangle: top left, top right, bottom
// right, bottom left. Texture and colour corners follow the same order.
struct TQuad {
  TPoint2 Corners[4];
};

// Interface colours, one per corner of a TQuad.
struct TColor4 {
  std::uint32_t Colors[4] = {0, 0, 0, 0};
};

// Which area of a texture (a sheet of pattern cells) a textured quad shows.
// Width or Height of 0 or less means the cell's size.
struct TPatternRect {
  std::int32_t Pattern = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool FlipVertical = false;
  bool FlipHorizontal = false;
};

// Selects the whole texture of a surface without pattern cells.
inline constexpr TPatternRect FullPattern{};

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

TQuad RectQuad(double X, double Y, double Width, double Height);
TColor4 Color4(std::uint32_t C);
TColor4 Color4(std::uint32_t C0, std::uint32_t C1, std::uint32_t C2, std::uint32_t C3);
// Opaque grey: the same word in both colour orders.
TColor4 Grey4(std::uint8_t Level);
// White with the given alpha.
TColor4 Alpha4(std::uint8_t Alpha);
TPatternRect PatternRect(std::int32_t Pattern);

// Exchanges bytes 0 and 2 (red and blue); its own inverse.
constexpr std::uint32_t SwapRedBlue(std::uint32_t C) {
  return ((C >> 16) & 0xFFu) | ((C & 0xFFu) << 16) | (C & 0xFF00FF00u);
}

// Mixes two colours of the same order, W (0 ... 255) being A's share: W = 0
// gives B, W = 255 gives A; otherwise per byte ((A * W + 128) >> 8) +
// ((B * (255 - W) + 128) >> 8). The halves are rounded separately, so equal
// inputs can come out one lower (weight 1 on 255 gives 254).
// Bytes 0 and 2 and bytes 1 and 3 work as pairs of 16-bit lanes; each lane
// stays below 255 * 255 + 128 < 65536, and the two halves of a byte sum to at
// most 255, so nothing carries into a neighbour.
constexpr std::uint32_t LerpColor(std::uint32_t A, std::uint32_t B, int W) {
  constexpr std::uint32_t kLanesRB = 0x00FF00FFu, kLanesAG = 0xFF00FF00u, kLaneHalf = 0x00800080u;
  constexpr int kFullWeight = 255;
  if (W <= 0) return B;
  if (W >= kFullWeight) return A;
  const auto Wa = static_cast<std::uint32_t>(W), Wb = static_cast<std::uint32_t>(kFullWeight - W);
  const std::uint32_t Rb =
      ((((A & kLanesRB) * Wa + kLaneHalf) >> 8) & kLanesRB) + ((((B & kLanesRB) * Wb + kLaneHalf) >> 8) & kLanesRB);
  const std::uint32_t Ag =
      ((((A & kLanesAG) >> 8) * Wa + kLaneHalf) & kLanesAG) + ((((B & kLanesAG) >> 8) * Wb + kLaneHalf) & kLanesAG);
  return Rb + Ag;
}

// Adds two colours byte by byte, each sum held at 255.
constexpr std::uint32_t AddSaturatedScalar(std::uint32_t A, std::uint32_t B) {
  constexpr std::uint32_t kByte = 0xFFu;
  std::uint32_t Sum = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    const std::uint32_t S = ((A >> Shift) & kByte) + ((B >> Shift) & kByte);
    Sum |= (S > kByte ? kByte : S) << Shift;
  }
  return Sum;
}

// The same; one instruction where SSE2 is built, which every x86-64 CPU has.
inline std::uint32_t AddSaturated(std::uint32_t A, std::uint32_t B) {
#if Q9_SIMD_SSE2
  return static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(A)), _mm_cvtsi32_si128(static_cast<int>(B)))));
#else
  return AddSaturatedScalar(A, B);
#endif
}

void FillPixels(std::uint32_t* Dest, int Count, std::uint32_t Value);
