// One current 4 x 4 matrix built by appending elementary steps on the right:
// with row vectors the steps act on a vertex in the order they were called.
// The matrix is 16-byte aligned, ready for the four-wide batch transform.
#pragma once

#include "scene3d/Matrices4.h"

class TFluxMatrix {
public:
  TFluxMatrix() = default;  // holds the identity
  TFluxMatrix(const TFluxMatrix&) = delete;
  TFluxMatrix& operator=(const TFluxMatrix&) = delete;

  const TMatrix4& Matrix() const { return FMatrix; }

  void LoadIdentity() { FMatrix = IdentityMatrix; }
  // Each argument rounded to a 32-bit float.
  void Translate(double X, double Y, double Z);
  void Scale(double X, double Y, double Z);
  void RotateX(double Angle) { Append(RotateXMatrix(Angle)); }
  void RotateY(double Angle) { Append(RotateYMatrix(Angle)); }
  void RotateZ(double Angle) { Append(RotateZMatrix(Angle)); }
  // Replaces the matrix with a view from Eye (each point divided by its W).
  void LookAt(const TVector4& Eye, const TVector4& Target, const TVector4& Up);
  // Source's upper-left 3 x 3 part alone: rotation and scale, no translation.
  void LoadRotation(const TMatrix4& Source);

private:
  void Append(const TMatrix4& Step) { FMatrix = MatMultiply(FMatrix, Step); }

  TMatrix4 FMatrix = IdentityMatrix;
};
