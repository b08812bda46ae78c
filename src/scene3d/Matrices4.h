// 4 x 4 matrices for row vectors (v' = v x M, translation in row 3, column 3
// (0, 0, 0, 1)); composing appends: T after M is M x T. Left-handed, radians.
// Also the batch transform, its four-wide path chosen from CPUFeatures
// (platform/CpuFeatures.h); both paths give the same bits.
#pragma once

#include <cstdint>

#include "platform/CpuFeatures.h"
#include "scene3d/Vectors4.h"

// Element [Row][Col]; aligned so that the four-wide path can load its rows.
struct alignas(16) TMatrix4 {
  float M[4][4] = {};
  friend bool operator==(const TMatrix4&, const TMatrix4&) = default;
};

constexpr TMatrix4 IdentityMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

TMatrix4 MatMultiply(const TMatrix4& A, const TMatrix4& B);
TMatrix4 TranslateMatrix(const TVector3& V);
TMatrix4 ScaleMatrix(const TVector3& V);
TMatrix4 RotateXMatrix(double Angle);
TMatrix4 RotateYMatrix(double Angle);
TMatrix4 RotateZMatrix(double Angle);
// Left-handed view matrix looking from Eye at Target; Eye = Target gives a
// degenerate matrix, not an error.
TMatrix4 LookAtMatrix(const TVector3& Eye, const TVector3& Target, const TVector3& Up);

// V x M over all four components.
TVector4 Vec4Transform(const TVector4& V, const TMatrix4& M);

// Transforms 2 x PairCount vectors of Src into Dest (which may be Src), each
// taken as (X, Y, Z, 1): callers pass (N + 1) / 2 pairs for N vectors, so with
// an odd N the element after the last one is read and written too. Each
// component is ((X m0 + Y m1) + Z m2) + m3 in 32-bit floats, rounded at every
// step.
// Chosen per call; the twins give the same bits.
void TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M);
namespace scalar {
void TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M);
}  // namespace scalar
#if Q9_SIMD_SSE2
namespace sse2 {
void TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M);
}  // namespace sse2
#endif
