#include "scene3d/Vectors4.h"

#include <cmath>

// arccos at extended precision, rounded to 32 bits, about four times faster:
// the double result rounds to the same float unless it lies within a few
// ulps of a point halfway between two floats, and only then is the extended
// function needed. (The opt-in exhaustive test checks every float in -1 .. 1.)
float Acos32(float C) {
  return DoubleFirst(std::acos(static_cast<double>(C)), [&] { return std::acos(Extend(C)); });
}

float Vec4Angle(const TVector4& A, const TVector4& B) {
  return Vec4AngleOf(Vec4ToVec3(A), Vec4ToVec3(B), Vec4Length(A), Vec4Length(B));
}

float Vec4AngleOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB) {
  return Acos32(Vec4CosineOf(A3, B3, LengthA, LengthB));
}

// The product of the lengths is exact in double, so the double quotient is
// one rounding away from the exact one and rounds as it does unless
// RoundsLikeExact says no.
float Vec4CosineOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB) {
  const float D = Vec3Dot(A3, B3);
  const double Q = static_cast<double>(D) / (static_cast<double>(LengthB) * LengthA);
  const float C = DoubleFirst(
      Q, [&] { return Extend(D) / (Extend(LengthB) * LengthA); }, true, Q == 0.0);
  if (!(C >= -1.0f)) return -1.0f;  // also catches NaN
  return C > 1.0f ? 1.0f : C;
}
