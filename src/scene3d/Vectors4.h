// Homogeneous 4D vectors (positions and normals carry W = 1) and their aligned
// list. Every TVector4 is 16-byte aligned, ready for the four-wide transform;
// all functions but Vec4ToVec3 and Vec4Transform look at X, Y and Z only.
#pragma once

#include <cstdint>

#include "scene3d/Vectors3.h"

struct alignas(16) TVector4 {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
  float W = 0.0f;
  friend bool operator==(const TVector4&, const TVector4&) = default;
};

static_assert(sizeof(TVector4) == 16 && alignof(TVector4) == 16);

constexpr TVector4 OriginVector4{0.0f, 0.0f, 0.0f, 1.0f};
constexpr TVector4 AxisYVector4{0.0f, 1.0f, 0.0f, 1.0f};

inline TVector4 Vector4(float X, float Y, float Z) { return TVector4{X, Y, Z, 1.0f}; }
inline TVector4 Vec4FromVec3(const TVector3& V) { return TVector4{V.X, V.Y, V.Z, 1.0f}; }
inline TVector3 XYZ(const TVector4& V) { return TVector3{V.X, V.Y, V.Z}; }

// Positions and normals carry W = 1, and dividing by 1 is exact.
inline TVector3 Vec4ToVec3(const TVector4& V) {
  if (V.W == 1.0f) return XYZ(V);
  return TVector3{Round32(Extend(V.X) / V.W), Round32(Extend(V.Y) / V.W), Round32(Extend(V.Z) / V.W)};
}

inline TVector4 Vec4Sub(const TVector4& A, const TVector4& B) {
  return TVector4{Sub32(A.X, B.X), Sub32(A.Y, B.Y), Sub32(A.Z, B.Z), 1.0f};
}

inline float Vec4Length(const TVector4& V) { return Vec3Length(XYZ(V)); }
inline float Vec4Dot(const TVector4& A, const TVector4& B) { return Vec3Dot(XYZ(A), XYZ(B)); }
inline TVector4 Vec4Cross(const TVector4& A, const TVector4& B) { return Vec4FromVec3(Vec3Cross(XYZ(A), XYZ(B))); }

// Radians, 0 .. pi; a cosine that rounding (or a zero length) pushes outside
// -1 .. 1 is clamped first, so the result is always a number.
float Vec4Angle(const TVector4& A, const TVector4& B);
// The same from the parts a caller already has: Vec4ToVec3 of both vectors
// and the lengths of their XYZ parts (not divided by W).
float Vec4AngleOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB);
// Its two halves: the cosine, clamped to -1 .. 1 (-1 for no number), and the
// extended arccos rounded once to 32 bits.
float Vec4CosineOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB);
float Acos32(float C);

#if Q9_SIMD_SSE2
// Vec4CosineOf's shortcut and its check for two lanes, from the rounded dot
// product and the lengths (doubles that are floats), before the clamp.
inline TDouble2 Vec4CosineOf2(__m128d Dot, __m128d LengthA, __m128d LengthB) {
  const __m128d Q = _mm_div_pd(Dot, _mm_mul_pd(LengthB, LengthA));
  return TDouble2{Q, _mm_or_pd(RoundsLikeExact2(Q), _mm_cmpeq_pd(Q, _mm_setzero_pd()))};
}
#endif

class TVectors4 : public TVectorList<TVector4> {
public:
  TVector4* Data() const { return Elements(); }
  // No range check: callers stay below Count.
  TVector4* Items(std::int32_t Index) const { return Elements() + Index; }
};
