#include "raster/EmuTypeDef.h"

#include <algorithm>

namespace {
// Bytes 0 and 2, and bytes 1 and 3, each pair as two 16-bit lanes of a word.
constexpr std::uint32_t kLanesRB = 0x00FF00FFu;
constexpr std::uint32_t kLanesAG = 0xFF00FF00u;
constexpr std::uint32_t kLaneHalf = 0x00800080u;
constexpr int kFullWeight = 255;
}  // namespace

TQuad RectQuad(double X, double Y, double Width, double Height) {
  const double right = X + Width, bottom = Y + Height;
  return TQuad{{Point2(X, Y), Point2(right, Y), Point2(right, bottom), Point2(X, bottom)}};
}

TColor4 Color4(std::uint32_t C) { return TColor4{{C, C, C, C}}; }

TColor4 Color4(std::uint32_t C0, std::uint32_t C1, std::uint32_t C2, std::uint32_t C3) {
  return TColor4{{C0, C1, C2, C3}};
}

TColor4 Grey4(std::uint8_t Level) { return Color4(kOpaqueBlack | Level * 0x010101u); }

TColor4 Alpha4(std::uint8_t Alpha) { return Color4(static_cast<std::uint32_t>(Alpha) << 24 | 0x00FFFFFFu); }

TPatternRect PatternRect(std::int32_t Pattern) {
  TPatternRect r;
  r.Pattern = Pattern;
  return r;
}

std::uint32_t LerpColor(std::uint32_t A, std::uint32_t B, int W) {
  if (W <= 0) return B;
  if (W >= kFullWeight) return A;
  const std::uint32_t wa = static_cast<std::uint32_t>(W), wb = static_cast<std::uint32_t>(kFullWeight - W);
  // Each lane stays below 255 * 255 + 128 < 65536: no carry into its neighbour.
  const std::uint32_t rb = ((((A & kLanesRB) * wa + kLaneHalf) >> 8) & kLanesRB) +
                           ((((B & kLanesRB) * wb + kLaneHalf) >> 8) & kLanesRB);
  const std::uint32_t ag = (((((A & kLanesAG) >> 8) * wa + kLaneHalf)) & kLanesAG) +
                           (((((B & kLanesAG) >> 8) * wb + kLaneHalf)) & kLanesAG);
  return rb + ag;
}

void FillPixels(std::uint32_t* Dest, int Count, std::uint32_t Value) {
  if (Count > 0) std::fill_n(Dest, Count, Value);
}
