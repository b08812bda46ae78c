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
  const double c = std::cos(Angle);
  if (RoundsLikeExact(c)) return static_cast<float>(c);
  return Round32(std::cos(static_cast<TExtended>(Angle)));
}

float Sin32(double Angle) {
  const double s = std::sin(Angle);
  if (RoundsLikeExact(s) || Angle == 0.0) return static_cast<float>(s);
  return Round32(std::sin(static_cast<TExtended>(Angle)));
}

TMatrix4 RotationMatrix(double Angle, int A, int B) {
  const float c = Cos32(Angle);
  const float s = Sin32(Angle);
  TMatrix4 m = IdentityMatrix;
  m.M[A][A] = c;
  m.M[A][B] = s;
  m.M[B][A] = -s;
  m.M[B][B] = c;
  return m;
}

void TransformScalar(const TVector4* Src, TVector4* Dest, std::int32_t Count, const TMatrix4& M) {
  for (std::int32_t i = 0; i < Count; ++i) {
    const float x = Src[i].X, y = Src[i].Y, z = Src[i].Z;
    float out[4];
    for (int j = 0; j < 4; ++j) out[j] = ((x * M.M[0][j] + y * M.M[1][j]) + z * M.M[2][j]) + M.M[3][j];
    Dest[i] = TVector4{out[0], out[1], out[2], out[3]};
  }
}

#if Q9_SIMD_SSE2
__m128 TransformOne(__m128 V, __m128 R0, __m128 R1, __m128 R2, __m128 R3) {
  const __m128 x = _mm_shuffle_ps(V, V, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128 y = _mm_shuffle_ps(V, V, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 z = _mm_shuffle_ps(V, V, _MM_SHUFFLE(2, 2, 2, 2));
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, R0), _mm_mul_ps(y, R1)), _mm_mul_ps(z, R2)), R3);
}

void TransformSSE(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M) {
  const __m128 r0 = _mm_load_ps(M.M[0]), r1 = _mm_load_ps(M.M[1]);
  const __m128 r2 = _mm_load_ps(M.M[2]), r3 = _mm_load_ps(M.M[3]);
  const float* in = &Src->X;
  float* out = &Dest->X;
  for (std::int32_t i = 0; i < PairCount; ++i, in += 8, out += 8) {
    // Both loads come before either store, so Src may be Dest.
    const __m128 a = _mm_load_ps(in), b = _mm_load_ps(in + 4);
    _mm_store_ps(out, TransformOne(a, r0, r1, r2, r3));
    _mm_store_ps(out + 4, TransformOne(b, r0, r1, r2, r3));
  }
}
#endif

// Row I of A times column J of B. In double the products are exact and each
// of the three sums errs by 2^-53 of the sizes of the terms at most; while
// those add up to at most five times the result, that is within fifteen ulps
// of it (the extended sum lies far nearer still), and RoundsLikeExact
// decides. Products that are all zero add to the same signed zero in both.
float RowTimesColumn(const TMatrix4& A, const TMatrix4& B, int I, int J) {
  constexpr double kMaxCancellation = 5.0;
  const float* row = A.M[I];
  const double p0 = static_cast<double>(row[0]) * B.M[0][J], p1 = static_cast<double>(row[1]) * B.M[1][J],
               p2 = static_cast<double>(row[2]) * B.M[2][J], p3 = static_cast<double>(row[3]) * B.M[3][J];
  const double sum = ((p0 + p1) + p2) + p3;
  const double size = std::fabs(p0) + std::fabs(p1) + std::fabs(p2) + std::fabs(p3);
  if ((size <= kMaxCancellation * std::fabs(sum) && RoundsLikeExact(sum)) || size == 0.0)
    return static_cast<float>(sum);
  return Round32(Extend(row[0]) * B.M[0][J] + Extend(row[1]) * B.M[1][J] + Extend(row[2]) * B.M[2][J] +
                 Extend(row[3]) * B.M[3][J]);
}
}  // namespace

TMatrix4 MatMultiply(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 c;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) c.M[i][j] = RowTimesColumn(A, B, i, j);
  return c;
}

TMatrix4 TranslateMatrix(const TVector3& V) {
  TMatrix4 m = IdentityMatrix;
  m.M[3][0] = V.X;
  m.M[3][1] = V.Y;
  m.M[3][2] = V.Z;
  return m;
}

TMatrix4 ScaleMatrix(const TVector3& V) {
  TMatrix4 m = IdentityMatrix;
  m.M[0][0] = V.X;
  m.M[1][1] = V.Y;
  m.M[2][2] = V.Z;
  return m;
}

TMatrix4 RotateXMatrix(double Angle) { return RotationMatrix(Angle, 1, 2); }
// About Y the sine sits on the other side: [0][2] = -sin, [2][0] = sin.
TMatrix4 RotateYMatrix(double Angle) { return RotationMatrix(Angle, 2, 0); }
TMatrix4 RotateZMatrix(double Angle) { return RotationMatrix(Angle, 0, 1); }

TMatrix4 LookAtMatrix(const TVector3& Eye, const TVector3& Target, const TVector3& Up) {
  const TVector3 z = Vec3Normalize(Vec3Sub(Target, Eye));
  const TVector3 x = Vec3Normalize(Vec3Cross(Up, z));
  const TVector3 y = Vec3Cross(z, x);
  return TMatrix4{{{x.X, y.X, z.X, 0.0f},
                   {x.Y, y.Y, z.Y, 0.0f},
                   {x.Z, y.Z, z.Z, 0.0f},
                   {-Vec3Dot(x, Eye), -Vec3Dot(y, Eye), -Vec3Dot(z, Eye), 1.0f}}};
}

TVector4 Vec4Transform(const TVector4& V, const TMatrix4& M) {
  float out[4];
  for (int j = 0; j < 4; ++j)
    out[j] =
        Round32(Extend(V.X) * M.M[0][j] + Extend(V.Y) * M.M[1][j] + Extend(V.Z) * M.M[2][j] + Extend(V.W) * M.M[3][j]);
  return TVector4{out[0], out[1], out[2], out[3]};
}

void TransformVectors(const TVector4* Src, TVector4* Dest, std::int32_t PairCount, const TMatrix4& M) {
  if (PairCount <= 0) return;
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return TransformSSE(Src, Dest, PairCount, M);
#endif
  TransformScalar(Src, Dest, 2 * PairCount, M);
}
