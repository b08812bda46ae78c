#include "scene3d/Matrices4.h"

#include <cmath>

#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <xmmintrin.h>
#endif

namespace {

// The library's double sine and cosine err by at most one ulp of their
// result (as glibc and musl document), the extended ones by far less than
// one of a float; so while RoundsLikeExact allows sixteen ulps, both round to
// the same float. Sines of zero are that zero in both.
float Cos32(double Angle) {
  return DoubleFirst(std::cos(Angle), [&] { return std::cos(static_cast<TExtended>(Angle)); });
}

float Sin32(double Angle) {
  return DoubleFirst(
      std::sin(Angle), [&] { return std::sin(static_cast<TExtended>(Angle)); }, true, Angle == 0.0);
}

TMatrix4 RotationMatrix(double Angle, int A, int B) {
  const float C = Cos32(Angle);
  const float S = Sin32(Angle);
  TMatrix4 M = IdentityMatrix;
  M.M[A][A] = C;
  M.M[A][B] = S;
  M.M[B][A] = -S;
  M.M[B][B] = C;
  return M;
}

// Row I of A times column J of B. In double the products are exact and each
// of the three sums errs by 2^-53 of the sizes of the terms at most; while
// those add up to at most five times the result, that is within fifteen ulps
// of it (the extended sum lies far nearer still), and RoundsLikeExact
// decides. Products that are all zero add to the same signed zero in both.
float RowTimesColumn(const TMatrix4& A, const TMatrix4& B, int I, int J) {
  constexpr double kMaxCancellation = 5.0;
  const float* Row = A.M[I];
  const double P0 = static_cast<double>(Row[0]) * B.M[0][J], P1 = static_cast<double>(Row[1]) * B.M[1][J],
               P2 = static_cast<double>(Row[2]) * B.M[2][J], P3 = static_cast<double>(Row[3]) * B.M[3][J];
  const double Sum = ((P0 + P1) + P2) + P3;
  const double Size = std::fabs(P0) + std::fabs(P1) + std::fabs(P2) + std::fabs(P3);
  return DoubleFirst(
      Sum,
      [&] {
        return Extend(Row[0]) * B.M[0][J] + Extend(Row[1]) * B.M[1][J] + Extend(Row[2]) * B.M[2][J] +
               Extend(Row[3]) * B.M[3][J];
      },
      Size <= kMaxCancellation * std::fabs(Sum), Size == 0.0);
}
}  // namespace

TMatrix4 MatMultiply(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 C;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) C.M[I][J] = RowTimesColumn(A, B, I, J);
  return C;
}

TMatrix4 TranslateMatrix(const TVector3& V) {
  TMatrix4 M = IdentityMatrix;
  M.M[3][0] = V.X;
  M.M[3][1] = V.Y;
  M.M[3][2] = V.Z;
  return M;
}

TMatrix4 ScaleMatrix(const TVector3& V) {
  TMatrix4 M = IdentityMatrix;
  M.M[0][0] = V.X;
  M.M[1][1] = V.Y;
  M.M[2][2] = V.Z;
  return M;
}

TMatrix4 RotateXMatrix(double Angle) { return RotationMatrix(Angle, 1, 2); }
// About Y the sine sits on the other side: [0][2] = -sin, [2][0] = sin.
TMatrix4 RotateYMatrix(double Angle) { return RotationMatrix(Angle, 2, 0); }
TMatrix4 RotateZMatrix(double Angle) { return RotationMatrix(Angle, 0, 1); }

TMatrix4 LookAtMatrix(const TVector3& Eye, const TVector3& Target, const TVector3& Up) {
  const TVector3 Z = Vec3Normalize(Vec3Sub(Target, Eye));
  const TVector3 X = Vec3Normalize(Vec3Cross(Up, Z));
  const TVector3 Y = Vec3Cross(Z, X);
  return TMatrix4{{{X.X, Y.X, Z.X, 0.0f},
                   {X.Y, Y.Y, Z.Y, 0.0f},
                   {X.Z, Y.Z, Z.Z, 0.0f},
                   {-Vec3Dot(X, Eye), -Vec3Dot(Y, Eye), -Vec3Dot(Z, Eye), 1.0f}}};
}

TVector4 Vec4Transform(const TVector4& V, const TMatrix4& M) {
  float Out[4];
  for (int J = 0; J < 4; ++J)
    Out[J] =
        Round32(Extend(V.X) * M.M[0][J] + Extend(V.Y) * M.M[1][J] + Extend(V.Z) * M.M[2][J] + Extend(V.W) * M.M[3][J]);
  return TVector4{Out[0], Out[1], Out[2], Out[3]};
}

void scalar::TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M) {
  for (std::int32_t I = 0; I < 2 * PairCount; ++I) {
    const float X = Src[I].X, Y = Src[I].Y, Z = Src[I].Z;
    float Out[4];
    for (int J = 0; J < 4; ++J) Out[J] = ((X * M.M[0][J] + Y * M.M[1][J]) + Z * M.M[2][J]) + M.M[3][J];
    Dest[I] = TVector4{Out[0], Out[1], Out[2], Out[3]};
  }
}

#if Q9_SIMD_SSE2
namespace {
__m128 TransformOne(__m128 V, __m128 R0, __m128 R1, __m128 R2, __m128 R3) {
  const __m128 X = _mm_shuffle_ps(V, V, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128 Y = _mm_shuffle_ps(V, V, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 Z = _mm_shuffle_ps(V, V, _MM_SHUFFLE(2, 2, 2, 2));
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(X, R0), _mm_mul_ps(Y, R1)), _mm_mul_ps(Z, R2)), R3);
}

}  // namespace

void sse2::TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M) {
  const __m128 R0 = _mm_load_ps(M.M[0]), R1 = _mm_load_ps(M.M[1]);
  const __m128 R2 = _mm_load_ps(M.M[2]), R3 = _mm_load_ps(M.M[3]);
  const float* In = &Src->X;
  float* Out = &Dest->X;
  for (std::int32_t I = 0; I < PairCount; ++I, In += 8, Out += 8) {
    // Both loads come before either store, so Src may be Dest.
    const __m128 A = _mm_load_ps(In), B = _mm_load_ps(In + 4);
    _mm_store_ps(Out, TransformOne(A, R0, R1, R2, R3));
    _mm_store_ps(Out + 4, TransformOne(B, R0, R1, R2, R3));
  }
}
#endif

void TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M) {
  if (PairCount <= 0) return;
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return sse2::TransformVectors(Src, Dest, PairCount, M);
#endif
  scalar::TransformVectors(Src, Dest, PairCount, M);
}
