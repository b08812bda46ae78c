#include "raster/EmuTypeDef.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kGreyLevels = 0x010101u;  // one level into blue, green and red
constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr int kAlphaShift = 24;
}  // namespace

TQuad RectQuad(double X, double Y, double Width, double Height) {
  const double Right = X + Width, Bottom = Y + Height;
  return TQuad{{Point2(X, Y), Point2(Right, Y), Point2(Right, Bottom), Point2(X, Bottom)}};
}

TColor4 Color4(std::uint32_t C) { return TColor4{{C, C, C, C}}; }

TColor4 Color4(std::uint32_t C0, std::uint32_t C1, std::uint32_t C2, std::uint32_t C3) {
  return TColor4{{C0, C1, C2, C3}};
}

// The multiplication copies Level into three bytes: 0x80 gives 0xFF808080.
TColor4 Grey4(std::uint8_t Level) { return Color4(kOpaqueBlack | Level * kGreyLevels); }

// 0x80 gives 0x80FFFFFF; the cast comes first so that shifting a set top bit stays unsigned.
TColor4 Alpha4(std::uint8_t Alpha) { return Color4(static_cast<std::uint32_t>(Alpha) << kAlphaShift | kWhite); }

TPatternRect PatternRect(std::int32_t Pattern) {
  TPatternRect R;
  R.Pattern = Pattern;
  return R;
}

void FillPixels(std::uint32_t* Dest, int Count, std::uint32_t Value) {
  // A zero or negative count writes nothing.
  if (Count > 0) std::fill_n(Dest, Count, Value);
}
