#include "scene3d/Vectors4.h"

#include <cmath>

TVector3 Vec4ToVec3(const TVector4& V) {
  return TVector3{Round32(Extend(V.X) / V.W), Round32(Extend(V.Y) / V.W), Round32(Extend(V.Z) / V.W)};
}

TVector4 Vec4Sub(const TVector4& A, const TVector4& B) {
  return TVector4{Round32(Extend(A.X) - B.X), Round32(Extend(A.Y) - B.Y), Round32(Extend(A.Z) - B.Z), 1.0f};
}

float Vec4Length(const TVector4& V) { return Vec3Length(TVector3{V.X, V.Y, V.Z}); }

float Vec4Dot(const TVector4& A, const TVector4& B) {
  return Vec3Dot(TVector3{A.X, A.Y, A.Z}, TVector3{B.X, B.Y, B.Z});
}

TVector4 Vec4Cross(const TVector4& A, const TVector4& B) {
  return Vec4FromVec3(Vec3Cross(TVector3{A.X, A.Y, A.Z}, TVector3{B.X, B.Y, B.Z}));
}

float Vec4Angle(const TVector4& A, const TVector4& B) {
  const float d = Vec3Dot(Vec4ToVec3(A), Vec4ToVec3(B));
  const float la = Vec4Length(A), lb = Vec4Length(B);
  float c = Round32(Extend(d) / (Extend(lb) * la));
  if (!(c >= -1.0f)) c = -1.0f;  // also catches NaN
  else if (c > 1.0f) c = 1.0f;
  return Round32(std::acos(Extend(c)));
}
