// 3D vectors of the mesh files and their arithmetic. Sums, products and roots
// are taken in extended precision and rounded to 32-bit floats only where a
// result is stored or returned.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/CpuFeatures.h"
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

// Extended precision: long double is the x87 80-bit format on x86-64.
using TExtended = long double;
inline TExtended Extend(float V) { return static_cast<TExtended>(V); }
// The one rounding of a stored or returned result.
inline float Round32(TExtended V) { return static_cast<float>(V); }

// Rounds to the nearest integer, ties to even; the caller keeps V finite and
// within +-2^62 and the rounding mode at its default.
inline std::int64_t RoundToIntScalar(double V) { return static_cast<std::int64_t>(std::nearbyint(V)); }

// The same; SSE2's conversion rounds by that mode without the library's
// save and restore of it.
inline std::int64_t RoundToInt(double V) {
#if Q9_SIMD_SSE2
  return _mm_cvtsd_si64(_mm_set_sd(V));
#else
  return RoundToIntScalar(V);
#endif
}

constexpr TVector3 ZeroVector3{0.0f, 0.0f, 0.0f};

inline TVector3 Vector3(float X, float Y, float Z) { return TVector3{X, Y, Z}; }

inline TVector3 Vec3Sub(const TVector3& A, const TVector3& B) {
  return TVector3{Round32(Extend(A.X) - B.X), Round32(Extend(A.Y) - B.Y), Round32(Extend(A.Z) - B.Z)};
}

inline float Vec3Length(const TVector3& V) {
  return Round32(std::sqrt(Extend(V.X) * V.X + Extend(V.Y) * V.Y + Extend(V.Z) * V.Z));
}

// ZeroVector3 when the length is exactly 0.
inline TVector3 Vec3Normalize(const TVector3& V) {
  const float length = Vec3Length(V);
  if (length == 0.0f) return ZeroVector3;
  return TVector3{Round32(Extend(V.X) / length), Round32(Extend(V.Y) / length), Round32(Extend(V.Z) / length)};
}

inline float Vec3Dot(const TVector3& A, const TVector3& B) {
  return Round32(Extend(A.X) * B.X + Extend(A.Y) * B.Y + Extend(A.Z) * B.Z);
}

inline TVector3 Vec3Cross(const TVector3& A, const TVector3& B) {
  return TVector3{Round32(Extend(A.Y) * B.Z - Extend(A.Z) * B.Y), Round32(Extend(A.Z) * B.X - Extend(A.X) * B.Z),
                  Round32(Extend(A.X) * B.Y - Extend(A.Y) * B.X)};
}

class TVectors3 : public TVectorList<TVector3> {
public:
  // No range check: callers stay below Count.
  TVector3 GetItem(std::int32_t Index) const { return Elements()[Index]; }
};
