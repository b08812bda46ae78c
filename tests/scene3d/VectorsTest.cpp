#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "StraightForms.h"
#include "archive/StreamEx.h"
#include "scene3d/VectorLists.h"
#include "scene3d/Vectors3.h"
#include "scene3d/Vectors4.h"

namespace {

TEST(Vectors3, ArithmeticIsAsymmetricAndExtended) {
  const TVector3 A{1, 2, 3}, B{4, 5, 6};
  EXPECT_EQ(Vec3Sub(A, B), (TVector3{-3, -3, -3}));
  EXPECT_EQ(Vec3Cross(A, B), (TVector3{-3, 6, -3}));
  EXPECT_EQ(Vec3Cross(B, A), (TVector3{3, -6, 3}));
  EXPECT_EQ(Vec3Dot(A, B), 32.0f);
  // In 32-bit floats 1e8 + 1 is 1e8 and the sum would come out 0.
  EXPECT_EQ(Vec3Dot(TVector3{1e8f, 1, -1e8f}, TVector3{1, 1, 1}), 1.0f);
  EXPECT_EQ(Vec3Length(TVector3{3, 4, 12}), 13.0f);
}

TEST(Vectors3, NormalizeKeepsDirectionAndZeroStaysZero) {
  EXPECT_EQ(Vec3Normalize(ZeroVector3), ZeroVector3);
  const TVector3 N = Vec3Normalize(TVector3{0, -3, 4});
  EXPECT_FLOAT_EQ(N.X, 0.0f);
  EXPECT_FLOAT_EQ(N.Y, -0.6f);
  EXPECT_FLOAT_EQ(N.Z, 0.8f);
}

TEST(Vectors4, OperationsIgnoreWExceptDivision) {
  const TVector4 A{1, 2, 3, 9}, B{4, 5, 6, 7};
  EXPECT_EQ(Vec4Sub(A, B), (TVector4{-3, -3, -3, 1}));
  EXPECT_EQ(Vec4Cross(A, B), (TVector4{-3, 6, -3, 1}));
  EXPECT_EQ(Vec4Dot(A, B), 32.0f);
  EXPECT_EQ(Vec4Length(TVector4{3, 4, 12, 0}), 13.0f);
  EXPECT_EQ(Vec4ToVec3(TVector4{2, 4, 6, 2}), (TVector3{1, 2, 3}));
  EXPECT_EQ(Vector4(1, 2, 3), (TVector4{1, 2, 3, 1}));
}

TEST(Vectors4, AngleIsClampedAndNeverNaN) {
  const float Pi = static_cast<float>(std::numbers::pi);
  struct Case {
    TVector4 A, B;
    float Expected;
  } Cases[] = {
      {{3, 4, 0, 1}, {6, 8, 0, 1}, 0.0f},
      {{0, 3, 4, 1}, {0, -6, -8, 1}, Pi},
      {{1, 0, 0, 1}, {0, 5, 0, 1}, Pi / 2},
      // Rounding puts this cosine at 1.00000012; clamping gives exactly 0.
      {{0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 0.0f},
      // A zero-length argument makes the cosine undefined: it becomes -1.
      {{0, 0, 0, 1}, {0, 1, 0, 1}, Pi},
  };
  for (const Case& C : Cases) {
    const float Angle = Vec4Angle(C.A, C.B);
    EXPECT_FALSE(std::isnan(Angle));
    EXPECT_EQ(Angle, C.Expected) << C.A.X << " " << C.B.X;
  }
}

TEST(Vectors4, AngleIsTheExtendedArccosRoundedOnce) {
  // The first two cosines round differently through a double arccos.
  std::vector<float> Cosines{0x1.110b46p-26f, 0x1.04c444p-12f, -1.0f, 1.0f, 0.0f};
  for (int I = -50000; I <= 50000; ++I) Cosines.push_back(static_cast<float>(I) / 50000.0f);
  for (float C : Cosines) {
    const float Expected = static_cast<float>(std::acos(static_cast<long double>(C)));
    ASSERT_EQ(Vec4AngleOf({C, 0, 0}, {1, 0, 0}, 1, 1), Expected) << std::hexfloat << C;
  }
}

// Any float at all, a fifth of them from a narrow band of exponents so that
// sums cancel and roots sit near halfway points; now and then a special one.
float RandomFloat(std::mt19937& Rng) {
  const auto Bits = static_cast<std::uint32_t>(Rng());
  switch (Rng() % 10) {
    case 0:
      return std::bit_cast<float>(Bits);
    case 1:
      return std::array{0.0f, -0.0f, 1.0f, 1e-40f, 3e38f, INFINITY}[Rng() % 6];
    case 2:
      return std::bit_cast<float>((Bits & 0x807FFFFFu) | 0x3F800000u);
    default:
      return std::ldexp(static_cast<float>(static_cast<std::int32_t>(Bits)) / 2147483648.0f,
                        static_cast<int>(Rng() % 40) - 20);
  }
}

TEST(Vectors, ShortcutsRoundExactlyAsTheExtendedForms) {
  std::mt19937 Rng(4);
  const auto Same = [](float A, float B) {
    return std::bit_cast<std::uint32_t>(A) == std::bit_cast<std::uint32_t>(B) || (std::isnan(A) && std::isnan(B));
  };
  for (int N = 0; N < 2000000; ++N) {
    const TVector3 A{RandomFloat(Rng), RandomFloat(Rng), RandomFloat(Rng)};
    const TVector3 B{RandomFloat(Rng), RandomFloat(Rng), RandomFloat(Rng)};
    ASSERT_TRUE(Same(Vec3Sub(A, B).Y, straight::Sub(A, B).Y)) << std::hexfloat << A.Y << " " << B.Y;
    ASSERT_TRUE(Same(Vec3Length(A), straight::Length(A))) << std::hexfloat << A.X << " " << A.Y << " " << A.Z;
    ASSERT_TRUE(Same(Vec3Dot(A, B), straight::Dot(A, B)))
        << std::hexfloat << A.X << " " << A.Y << " " << A.Z << " / " << B.X << " " << B.Y << " " << B.Z;
    const float La = Vec3Length(A), Lb = Vec3Length(B);
    ASSERT_TRUE(Same(Vec4CosineOf(A, B, La, Lb), straight::Cosine(A, B, La, Lb)))
        << std::hexfloat << A.X << " " << A.Y << " " << A.Z << " / " << B.X << " " << B.Y << " " << B.Z;
    const TVector4 W{A.X, A.Y, A.Z, N % 2 ? 1.0f : B.X};
    const TVector3 Got = Vec4ToVec3(W), Want = straight::ToVec3(W);
    ASSERT_TRUE(Same(Got.X, Want.X) && Same(Got.Y, Want.Y) && Same(Got.Z, Want.Z)) << std::hexfloat << W.W;
  }
}

// Two terms cancel and the third lies at or just below a point halfway
// between two floats ((1 + 2^-12 + j 2^-23)(1 + 2^-12 - j 2^-23) =
// 1 + 2^-11 + 2^-24 - j^2 2^-46): the sums
// round on the way when the cancelling terms are 2^6 .. 2^41 times larger,
// the double ones within the bound that trusts them, the extended ones
// beyond it.
TEST(Vectors, DotProductsThatCancelRoundAsTheExtendedForm) {
  std::mt19937 Rng(5);
  std::uniform_real_distribution<float> Mantissa(1, 2);
  const auto Sign = [&] { return Rng() % 2 ? 1.0f : -1.0f; };
  for (int N = 0; N < 1000000; ++N) {
    const int Scale = static_cast<int>(Rng() % 20) - 10;
    const float Big = std::ldexp(Mantissa(Rng), static_cast<int>(Rng() % 42)), Other = Mantissa(Rng) * Sign();
    const auto At = static_cast<int>(Rng() % 3);
    float A[3], B[3];
    const float Off = static_cast<float>(Rng() % 16) * 0x1p-23f;  // j^2 2^-46 below the halfway point
    A[At] = std::ldexp(1.0f + 0x1p-12f + Off, Scale) * Sign();
    B[At] = std::ldexp(1.0f + 0x1p-12f - Off, -Scale);
    A[(At + 1) % 3] = Big, B[(At + 1) % 3] = Other;
    A[(At + 2) % 3] = -Big, B[(At + 2) % 3] = Other;
    const TVector3 U{A[0], A[1], A[2]}, V{B[0], B[1], B[2]};
    ASSERT_EQ(std::bit_cast<std::uint32_t>(Vec3Dot(U, V)), std::bit_cast<std::uint32_t>(straight::Dot(U, V)))
        << std::hexfloat << U.X << " " << U.Y << " " << U.Z << " / " << V.X << " " << V.Y << " " << V.Z;
#if Q9_SIMD_SSE2
    const auto Pair = [](float X) { return _mm_set1_pd(X); };
    const TDouble2 Dot = Vec3Dot2(Pair(U.X), Pair(U.Y), Pair(U.Z), Pair(V.X), Pair(V.Y), Pair(V.Z));
    if (_mm_movemask_pd(Dot.Holds) & 1) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(_mm_cvtsd_f64(Dot.Value))),
                std::bit_cast<std::uint32_t>(straight::Dot(U, V)))
          << std::hexfloat << U.X << " " << U.Y << " " << U.Z << " / " << V.X << " " << V.Y << " " << V.Z;
    }
#endif
  }
}

// Doubles of every size, and many a few ulps from a point halfway between
// two floats, or at the ends of the normal float range.
double RandomDouble(std::mt19937_64& Rng) {
  const std::uint64_t Bits = Rng();
  switch (Rng() % 4) {
    case 0:
      return std::bit_cast<double>(Bits);
    case 1: {
      const std::uint64_t Halfway = std::uint64_t{1} << 28;
      const std::uint64_t Low = Halfway + Rng() % 80 - 40;
      return std::bit_cast<double>((Bits & ~((std::uint64_t{1} << 29) - 1)) | Low);
    }
    case 2: {
      const double Ends[] = {0x1p-126, 0x1.fffffep127, 0x1.fffffe1p127, 0.0, INFINITY, NAN, 0x1p-1074};
      const double End = Ends[Rng() % 7];
      return std::nextafter(End, Rng() % 2 ? INFINITY : 0.0) * (Rng() % 2 ? 1 : -1);
    }
    default:
      return std::ldexp(static_cast<double>(Bits >> 11), -53 - static_cast<int>(Rng() % 60));
  }
}

TEST(Vectors, RoundsLikeExactIsThePlainTest) {
  std::mt19937_64 Rng(6);
  for (int N = 0; N < 2000000; N += 2) {
    const double V[2] = {RandomDouble(Rng), RandomDouble(Rng)};
    ASSERT_EQ(RoundsLikeExact(V[0]), straight::RoundsLikeExact(V[0])) << std::hexfloat << V[0];
#if Q9_SIMD_SSE2
    const int Holds = _mm_movemask_pd(RoundsLikeExact2(_mm_loadu_pd(V)));
    for (int Lane = 0; Lane < 2; ++Lane)
      ASSERT_EQ((Holds >> Lane & 1) != 0, straight::RoundsLikeExact(V[Lane])) << std::hexfloat << V[Lane];
#endif
  }
}

#if Q9_SIMD_SSE2
// Where a two-lane shortcut says it holds, its value rounds to the extended
// result; and on ordinary inputs it nearly always holds.
TEST(Vectors, TwoLaneShortcutsRoundExactlyAsTheExtendedForms) {
  std::mt19937 Rng(7);
  int Held = 0, Ordinary = 0;
  const auto Wide = [](float A, float B) { return _mm_set_pd(B, A); };
  const auto Lanes = [](__m128d V, int Lane) {
    return static_cast<float>(Lane ? _mm_cvtsd_f64(_mm_unpackhi_pd(V, V)) : _mm_cvtsd_f64(V));
  };
  for (int N = 0; N < 1000000; ++N) {
    const bool Plain = Rng() % 2;
    std::uniform_real_distribution<float> Unit(-100, 100);
    TVector3 A[2], B[2];
    for (TVector3* V : {A, A + 1, B, B + 1})
      *V = Plain ? TVector3{Unit(Rng), Unit(Rng), Unit(Rng)}
                 : TVector3{RandomFloat(Rng), RandomFloat(Rng), RandomFloat(Rng)};
    const TDouble2 Length = Vec3Length2(Wide(A[0].X, A[1].X), Wide(A[0].Y, A[1].Y), Wide(A[0].Z, A[1].Z));
    const TDouble2 Dot = Vec3Dot2(Wide(A[0].X, A[1].X), Wide(A[0].Y, A[1].Y), Wide(A[0].Z, A[1].Z),
                                  Wide(B[0].X, B[1].X), Wide(B[0].Y, B[1].Y), Wide(B[0].Z, B[1].Z));
    float La[2], Lb[2], D[2];
    for (int I = 0; I < 2; ++I) {
      La[I] = straight::Length(A[I]), Lb[I] = straight::Length(B[I]), D[I] = straight::Dot(A[I], B[I]);
    }
    const TDouble2 Cosine = Vec4CosineOf2(Wide(D[0], D[1]), Wide(La[0], La[1]), Wide(Lb[0], Lb[1]));
    const int Holds[3] = {_mm_movemask_pd(Length.Holds), _mm_movemask_pd(Dot.Holds), _mm_movemask_pd(Cosine.Holds)};
    for (int I = 0; I < 2; ++I) {
      const float Want[3] = {La[I], D[I], straight::Cosine(A[I], B[I], La[I], Lb[I])};
      const float Got[3] = {Lanes(Length.Value, I), Lanes(Dot.Value, I),
                            std::clamp(Lanes(Cosine.Value, I), -1.0f, 1.0f)};
      for (int F = 0; F < 3; ++F) {
        if (Holds[F] >> I & 1) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(Got[F]), std::bit_cast<std::uint32_t>(Want[F]))
              << F << " " << std::hexfloat << A[I].X << " " << A[I].Y << " " << A[I].Z << " / " << B[I].X << " "
              << B[I].Y << " " << B[I].Z;
        }
      }
      if (Plain) {
        Ordinary += 3;
        for (int F = 0; F < 3; ++F) Held += Holds[F] >> I & 1;
      }
    }
  }
  EXPECT_GT(Held, Ordinary - Ordinary / 1000);
}
#endif

TEST(VectorLists, ReserveGrowsInStepsAndNeverShrinks) {
  TVectors4 List;
  struct Step {
    std::int32_t Reserve, Capacity;
  } Steps[] = {{0, 0}, {-5, 0}, {1, 512}, {512, 512}, {513, 1024}, {10, 1024}};
  for (const Step& S : Steps) {
    List.Reserve(S.Reserve);
    EXPECT_EQ(List.Capacity(), S.Capacity) << S.Reserve;
  }
  EXPECT_THROW(List.Reserve(INT32_MAX), std::bad_alloc);
  EXPECT_EQ(List.Capacity(), 1024);
}

TEST(VectorLists, AddKeepsElementsAcrossGrowthAndClearKeepsStorage) {
  TVectors4 List;
  for (int I = 0; I < 600; ++I) EXPECT_EQ(List.Add(Vector4(static_cast<float>(I), 1, 2)), I);
  EXPECT_EQ(List.Capacity(), 1024);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(List.Data()) % 16, 0u);
  for (int I = 0; I < 600; ++I) ASSERT_EQ(List.Items(I)->X, static_cast<float>(I));
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Capacity(), 1024);
}

TEST(VectorLists, PointItemsOutsideTheListAreNull) {
  TPoints2 Points;
  EXPECT_EQ(Points.Items(0), nullptr);
  Points.Add(Point2(1.5f, -2.0f));
  Points.Add(Point2(3.0, 4.0));
  EXPECT_EQ(Points.Items(-1), nullptr);
  EXPECT_EQ(Points.Items(2), nullptr);
  ASSERT_NE(Points.Items(1), nullptr);
  EXPECT_EQ(*Points.Items(1), Point2(3.0f, 4.0f));
}

TMemoryStreamEx StreamOf(std::int32_t Count, std::initializer_list<float> Values) {
  TMemoryStreamEx S;
  WriteInt32(S, Count);
  for (float V : Values) S.Write(&V, sizeof V);
  S.Rewind();
  return S;
}

TEST(VectorLists, LoadFromStreamReadsCountThenElements) {
  TMemoryStreamEx S = StreamOf(2, {1, 2, 3, 4, 5, 6, 99});
  TVectors3 List;
  List.LoadFromStream(S);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(List.GetItem(1), (TVector3{4, 5, 6}));
  EXPECT_EQ(S.Position(), 4u + 24u);

  TMemoryStreamEx Empty = StreamOf(0, {});
  List.LoadFromStream(Empty);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(Empty.Position(), 4u);
}

TEST(VectorLists, BadCountsFailBeforeReserving) {
  struct Case {
    const char* Name;
    std::int32_t Count;
    int Floats;
  } Cases[] = {{"negative", -1, 6}, {"absurd", INT32_MAX, 6}, {"short", 3, 5}, {"beyond rest", 1000, 6}};
  for (const Case& C : Cases) {
    TMemoryStreamEx S;
    WriteInt32(S, C.Count);
    for (int I = 0; I < C.Floats; ++I) WriteInt32(S, 0);
    S.Rewind();
    TPoints2 Points;
    TVectors3 Vectors;
    EXPECT_THROW(Vectors.LoadFromStream(S), EStreamReadError) << C.Name;
    S.Rewind();
    EXPECT_THROW(Points.LoadFromStream(S), EStreamReadError) << C.Name;
    EXPECT_EQ(Vectors.Capacity(), 0) << C.Name;
    EXPECT_EQ(Points.Capacity(), 0) << C.Name;
    EXPECT_EQ(Points.Count(), 0) << C.Name;
  }
}

// Every float in -1 .. 1: the shortcut's argument holds for each of them.
// Opt-in, about two minutes: test_scene3d --gtest_also_run_disabled_tests
// --gtest_filter='*Exhaustive*'.
TEST(Vectors4Exhaustive, DISABLED_Acos32IsTheExtendedArccosForEveryFloatInMinusOneToOne) {
  const std::uint32_t Last = std::bit_cast<std::uint32_t>(1.0f);
  for (const float Sign : {1.0f, -1.0f})
    for (std::uint32_t Bits = 0; Bits <= Last; ++Bits) {
      const float C = std::copysign(std::bit_cast<float>(Bits), Sign);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(Acos32(C)),
                std::bit_cast<std::uint32_t>(static_cast<float>(std::acos(static_cast<long double>(C)))))
          << std::hexfloat << C;
    }
}

}  // namespace
