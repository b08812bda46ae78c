#include "scene3d/FluxMatrix.h"

namespace {
TVector3 RoundedVector(double X, double Y, double Z) {
  return TVector3{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z)};
}
}  // namespace

void TFluxMatrix::Translate(double X, double Y, double Z) { Append(TranslateMatrix(RoundedVector(X, Y, Z))); }

void TFluxMatrix::Scale(double X, double Y, double Z) { Append(ScaleMatrix(RoundedVector(X, Y, Z))); }

void TFluxMatrix::LookAt(const TVector4& Eye, const TVector4& Target, const TVector4& Up) {
  FMatrix = LookAtMatrix(Vec4ToVec3(Eye), Vec4ToVec3(Target), Vec4ToVec3(Up));
}

void TFluxMatrix::LoadRotation(const TMatrix4& Source) {
  FMatrix = Source;
  for (int I = 0; I < 3; ++I) {
    FMatrix.M[3][I] = 0.0f;
    FMatrix.M[I][3] = 0.0f;
  }
  FMatrix.M[3][3] = 1.0f;
}
