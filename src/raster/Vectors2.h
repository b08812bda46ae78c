// 2D points shared by the rasterizer, the fonts and the scene: TPoint holds
// integer pixels, TPoint2 32-bit floats (quad corners, projected vertices).
#pragma once

#include <cstdint>

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TPoint2 {
  float X = 0.0f;
  float Y = 0.0f;
  friend bool operator==(const TPoint2&, const TPoint2&) = default;
};

inline TPoint2 Point2(float X, float Y) { return TPoint2{X, Y}; }
// Each coordinate rounded to the nearest 32-bit float.
inline TPoint2 Point2(double X, double Y) { return TPoint2{static_cast<float>(X), static_cast<float>(Y)}; }

static_assert(sizeof(TPoint2) == 8, "a TPoint2 is stored as two 32-bit floats");
