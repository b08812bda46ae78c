// 3D vectors of the mesh files and their arithmetic. Sums, products and roots
// are taken in extended precision and rounded to 32-bit floats only where a
// result is stored or returned.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/CpuFeatures.h"
#include "raster/Numeric.h"
#include "scene3d/VectorLists.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

struct TVector3 {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
  friend bool operator==(const TVector3&, const TVector3&) = default;
};

static_assert(sizeof(TVector3) == 12, "a TVector3 is stored as three 32-bit floats");

constexpr TVector3 ZeroVector3{0.0f, 0.0f, 0.0f};

inline TVector3 Vector3(float X, float Y, float Z) { return TVector3{X, Y, Z}; }

// A single sum of two floats taken at extended precision and rounded to 32
// bits is the correctly rounded 32-bit sum (64 >= 2 x 24 + 2 bits make the
// double rounding harmless), which is what 32-bit arithmetic gives directly.
inline float Sub32(float A, float B) { return A - B; }

inline TVector3 Vec3Sub(const TVector3& A, const TVector3& B) {
  return TVector3{Sub32(A.X, B.X), Sub32(A.Y, B.Y), Sub32(A.Z, B.Z)};
}

// In double first: the products are exact, the two sums of positive terms
// and the root leave the result within two ulps of the exact root, as the
// extended route does, so both round alike unless RoundsLikeExact says no.
inline float Vec3Length(const TVector3& V) {
  const double Root =
      std::sqrt(static_cast<double>(V.X) * V.X + static_cast<double>(V.Y) * V.Y + static_cast<double>(V.Z) * V.Z);
  return DoubleFirst(
      Root, [&] { return std::sqrt(Extend(V.X) * V.X + Extend(V.Y) * V.Y + Extend(V.Z) * V.Z); }, true, Root == 0.0);
}

// ZeroVector3 when the length is exactly 0.
inline TVector3 Vec3Normalize(const TVector3& V) {
  const float Length = Vec3Length(V);
  if (Length == 0.0f) return ZeroVector3;
  return TVector3{Round32(Extend(V.X) / Length), Round32(Extend(V.Y) / Length), Round32(Extend(V.Z) / Length)};
}

// In double the products are exact, and so are the rounding errors of the
// two sums; added back they leave the sum within an ulp of the exact one.
// The extended sums err by 2^-64 of the sizes of the terms at most (2^-113
// where long double is quad): while those add up to at most 2^12 times the
// result, that is two ulps more, and both round as the exact sum does unless
// RoundsLikeExact says no.
constexpr double kDotMaxCancellation = 0x1p12;
inline float Vec3Dot(const TVector3& A, const TVector3& B) {
  const double X = static_cast<double>(A.X) * B.X, Y = static_cast<double>(A.Y) * B.Y,
               Z = static_cast<double>(A.Z) * B.Z;
  const double Xy = X + Y, Xyz = Xy + Z;
  const double Sum = Xyz + (SumError(X, Y, Xy) + SumError(Xy, Z, Xyz));
  return DoubleFirst(
      Sum, [&] { return Extend(A.X) * B.X + Extend(A.Y) * B.Y + Extend(A.Z) * B.Z; },
      std::fabs(X) + std::fabs(Y) + std::fabs(Z) <= kDotMaxCancellation * std::fabs(Sum));
}

#if Q9_SIMD_SSE2
// Two lanes of double, and where Holds is all ones, Value rounds to the float
// that the scalar form gives.
struct TDouble2 {
  __m128d Value, Holds;
};

// Vec3Length's shortcut and its check, for XYZ in doubles that are floats.
inline TDouble2 Vec3Length2(__m128d X, __m128d Y, __m128d Z) {
  const __m128d Root = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(X, X), _mm_mul_pd(Y, Y)), _mm_mul_pd(Z, Z)));
  return TDouble2{Root, _mm_or_pd(RoundsLikeExact2(Root), _mm_cmpeq_pd(Root, _mm_setzero_pd()))};
}

// Vec3Dot's shortcut and its check, likewise.
inline TDouble2 Vec3Dot2(__m128d AX, __m128d AY, __m128d AZ, __m128d BX, __m128d BY, __m128d BZ) {
  const __m128d Sign = _mm_set1_pd(-0.0);
  const __m128d X = _mm_mul_pd(AX, BX), Y = _mm_mul_pd(AY, BY), Z = _mm_mul_pd(AZ, BZ);
  const __m128d Xy = _mm_add_pd(X, Y), Xyz = _mm_add_pd(Xy, Z);
  const __m128d Sum = _mm_add_pd(Xyz, _mm_add_pd(SumError2(X, Y, Xy), SumError2(Xy, Z, Xyz)));
  const __m128d Terms = _mm_add_pd(_mm_add_pd(_mm_andnot_pd(Sign, X), _mm_andnot_pd(Sign, Y)), _mm_andnot_pd(Sign, Z));
  const __m128d Bound = _mm_mul_pd(_mm_set1_pd(kDotMaxCancellation), _mm_andnot_pd(Sign, Sum));
  return TDouble2{Sum, _mm_and_pd(_mm_cmple_pd(Terms, Bound), RoundsLikeExact2(Sum))};
}
#endif

inline TVector3 Vec3Cross(const TVector3& A, const TVector3& B) {
  return TVector3{Round32(Extend(A.Y) * B.Z - Extend(A.Z) * B.Y), Round32(Extend(A.Z) * B.X - Extend(A.X) * B.Z),
                  Round32(Extend(A.X) * B.Y - Extend(A.Y) * B.X)};
}

class TVectors3 : public TVectorList<TVector3> {
public:
  // No range check: callers stay below Count.
  TVector3 GetItem(std::int32_t Index) const { return Elements()[Index]; }
};
