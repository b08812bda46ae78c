#include "scene3d/Vectors4.h"

#include <cmath>

float Vec4Angle(const TVector4& A, const TVector4& B) {
  return Vec4AngleOf(Vec4ToVec3(A), Vec4ToVec3(B), Vec4Length(A), Vec4Length(B));
}

float Vec4AngleOf(const TVector3& A3, const TVector3& B3, float LengthA, float LengthB) {
  const float d = Vec3Dot(A3, B3);
  float c = Round32(Extend(d) / (Extend(LengthB) * LengthA));
  if (!(c >= -1.0f)) c = -1.0f;  // also catches NaN
  else if (c > 1.0f) c = 1.0f;
  return Round32(std::acos(Extend(c)));
}
