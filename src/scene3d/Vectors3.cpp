/*
 * Plain vector arithmetic that widens one operand of each operation first, so every intermediate
 * stays in long double until one final rounding.
 */
#include "scene3d/Vectors3.h"

#include <cmath>

TVector3 Vec3Sub(const TVector3& A, const TVector3& B) {
  return TVector3{Round32(Extend(A.X) - B.X), Round32(Extend(A.Y) - B.Y), Round32(Extend(A.Z) - B.Z)};
}

float Vec3Length(const TVector3& V) {
  return Round32(std::sqrt(Extend(V.X) * V.X + Extend(V.Y) * V.Y + Extend(V.Z) * V.Z));
}

TVector3 Vec3Normalize(const TVector3& V) {
  const float length = Vec3Length(V);
  // Without this test a zero vector would give 0 / 0, which is NaN.
  if (length == 0.0f) return ZeroVector3;
  return TVector3{Round32(Extend(V.X) / length), Round32(Extend(V.Y) / length), Round32(Extend(V.Z) / length)};
}

float Vec3Dot(const TVector3& A, const TVector3& B) {
  return Round32(Extend(A.X) * B.X + Extend(A.Y) * B.Y + Extend(A.Z) * B.Z);
}

TVector3 Vec3Cross(const TVector3& A, const TVector3& B) {
  // Operand order sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
  return TVector3{Round32(Extend(A.Y) * B.Z - Extend(A.Z) * B.Y), Round32(Extend(A.Z) * B.X - Extend(A.X) * B.Z),
                  Round32(Extend(A.X) * B.Y - Extend(A.Y) * B.X)};
}
