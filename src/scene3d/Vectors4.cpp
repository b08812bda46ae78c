#include "scene3d/Vectors4.h"

#include <cmath>
#include <cstring>

namespace {
constexpr int kFloatDropBits = 52 - 23;  // double fraction bits below a float's
constexpr std::uint64_t kDropMask = (std::uint64_t{1} << kFloatDropBits) - 1;
constexpr std::uint64_t kHalfway = std::uint64_t{1} << (kFloatDropBits - 1);
constexpr std::uint64_t kNearHalfway = 16;  // double ulps; the library's acos errs by at most 1
}  // namespace

// arccos at extended precision, rounded to 32 bits, about four times faster:
// the double result rounds to the same float unless it lies within a few
// ulps of a point halfway between two floats, and only then is the extended
// function needed. (Checked for every float in -1 .. 1.)
float Acos32(float C) {
  const double d = std::acos(static_cast<double>(C));
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const std::uint64_t low = bits & kDropMask;
  if ((low > kHalfway ? low - kHalfway : kHalfway - low) <= kNearHalfway) return Round32(std::acos(Extend(C)));
  return static_cast<float>(d);
}

float Vec4Angle(const TVector4& A, const TVector4& B) {
  return Vec4AngleOf(Vec4ToVec3(A), Vec4ToVec3(B), Vec4Length(A), Vec4Length(B));
}

float Vec4AngleOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB) {
  return Acos32(Vec4CosineOf(A3, B3, LengthA, LengthB));
}

float Vec4CosineOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB) {
  const float d = Vec3Dot(A3, B3);
  const float c = Round32(Extend(d) / (Extend(LengthB) * LengthA));
  if (!(c >= -1.0f)) return -1.0f;  // also catches NaN
  return c > 1.0f ? 1.0f : c;
}
