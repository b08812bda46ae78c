// 3D vectors of the mesh files and their arithmetic. Sums, products and roots
// are taken in extended precision and rounded to 32-bit floats only where a
// result is stored or returned.
#pragma once

#include <cstdint>

#include "scene3d/VectorLists.h"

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

constexpr TVector3 ZeroVector3{0.0f, 0.0f, 0.0f};

inline TVector3 Vector3(float X, float Y, float Z) { return TVector3{X, Y, Z}; }
TVector3 Vec3Sub(const TVector3& A, const TVector3& B);
float Vec3Length(const TVector3& V);
// ZeroVector3 when the length is exactly 0.
TVector3 Vec3Normalize(const TVector3& V);
float Vec3Dot(const TVector3& A, const TVector3& B);
TVector3 Vec3Cross(const TVector3& A, const TVector3& B);

class TVectors3 : public TVectorList<TVector3> {
public:
  // No range check: callers stay below Count.
  TVector3 GetItem(std::int32_t Index) const { return Elements()[Index]; }
};
