#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "platform/CpuFeatures.h"
#include "scene3d/Matrices4.h"
#include "support/SimdPaths.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

// A tolerance is needed because kHalfPi is not exactly a quarter turn: its cosine is about 6e-17,
// not 0.
void ExpectNear(const TVector4& Actual, const TVector4& Expected, float Tolerance = 1e-6f) {
  EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
  EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
  EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
  EXPECT_NEAR(Actual.W, Expected.W, Tolerance);
}

TEST(Matrices4, RotationsTurnTheRightWay) {
  struct Case {
    const char* Name;
    TMatrix4 M;
    TVector4 In, Out;
  } Cases[] = {
      {"Y", RotateYMatrix(kHalfPi), {1, 0, 0, 1}, {0, 0, -1, 1}},
      {"Y of z", RotateYMatrix(kHalfPi), {0, 0, 1, 1}, {1, 0, 0, 1}},
      {"X", RotateXMatrix(kHalfPi), {0, 1, 0, 1}, {0, 0, 1, 1}},
      {"X of z", RotateXMatrix(kHalfPi), {0, 0, 1, 1}, {0, -1, 0, 1}},
      {"Z", RotateZMatrix(kHalfPi), {1, 0, 0, 1}, {0, 1, 0, 1}},
      {"Z of y", RotateZMatrix(kHalfPi), {0, 1, 0, 1}, {-1, 0, 0, 1}},
      {"translate", TranslateMatrix({5, -6, 7}), {1, 2, 3, 1}, {6, -4, 10, 1}},
      {"scale", ScaleMatrix({2, 3, -4}), {1, 2, 3, 1}, {2, 6, -12, 1}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectNear(Vec4Transform(C.In, C.M), C.Out);
  }
}

TEST(Matrices4, RotationEntriesAreRoundedOnceAndNegatedExactly) {
  const double Angle = 0.7;
  const TMatrix4 M = RotateXMatrix(Angle);
  EXPECT_EQ(M.M[1][1], static_cast<float>(std::cos(static_cast<long double>(Angle))));
  EXPECT_EQ(M.M[1][2], static_cast<float>(std::sin(static_cast<long double>(Angle))));
  EXPECT_EQ(M.M[2][1], -M.M[1][2]);
  EXPECT_EQ(M.M[0][0], 1.0f);
  EXPECT_EQ(M.M[3][3], 1.0f);
  const TMatrix4 Y = RotateYMatrix(Angle);
  EXPECT_EQ(Y.M[2][0], M.M[1][2]);
  EXPECT_EQ(Y.M[0][2], -M.M[1][2]);
}

// Angles of every size and sign, near the zeros of both, zeros, NaN and
// infinity, and two whose cosine and sine a double rounds to the neighbouring
// float: each rotation's entries are the extended sine and cosine rounded once.
TEST(Matrices4, RotationsRoundTheExtendedSineAndCosine) {
  const double Hard[] = {0x1.396f36b0ea94p+3, -0x1.34d7a599f3a7cp+4};
  std::mt19937_64 Rng(45);
  std::uniform_real_distribution<double> Unit(-1, 1);
  const auto Angle = [&](int N) -> double {
    if (N < static_cast<int>(std::size(Hard))) return Hard[N];
    switch (N % 8) {
      case 0:
        return std::ldexp(Unit(Rng), static_cast<int>(Rng() % 200) - 150);
      case 1:
        return static_cast<double>(static_cast<long>(Rng() % 4001) - 2000) * kHalfPi + Unit(Rng) * 1e-9;
      case 2:
        return std::ldexp(Unit(Rng), static_cast<int>(Rng() % 60));
      case 3:
        return N % 16 == 3 ? 0.0 : -0.0;
      case 4:
        return N % 3 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
      default:
        return Unit(Rng) * 20;
    }
  };
  // Any NaN matches any other, as in ExpectSameBits below: mingw's cosine of
  // an infinity gives a NaN of the other sign.
  const auto Same = [](float A, float B) {
    return (std::isnan(A) && std::isnan(B)) || std::memcmp(&A, &B, sizeof A) == 0;
  };
  for (int N = 0; N < 400000; ++N) {
    const double A = Angle(N);
    const float C = Round32(std::cos(static_cast<TExtended>(A))), S = Round32(std::sin(static_cast<TExtended>(A)));
    const TMatrix4 X = RotateXMatrix(A), Y = RotateYMatrix(A), Z = RotateZMatrix(A);
    ASSERT_TRUE(Same(X.M[1][1], C) && Same(X.M[2][2], C) && Same(Y.M[0][0], C) && Same(Z.M[1][1], C))
        << "angle " << A << ": cos " << X.M[1][1] << " for " << C;
    ASSERT_TRUE(Same(X.M[1][2], S) && Same(Y.M[2][0], S) && Same(Z.M[0][1], S) && Same(X.M[2][1], -S))
        << "angle " << A << ": sin " << X.M[1][2] << " for " << S;
  }
}

TEST(Matrices4, MultiplyAppendsTheRightHandStep) {
  // Translate, then rotate about the origin: the point swings around.
  const TMatrix4 M = MatMultiply(TranslateMatrix({0, 150, 0}), RotateZMatrix(kHalfPi));
  ExpectNear(Vec4Transform(OriginVector4, M), {-150, 0, 0, 1}, 1e-4f);
  const TMatrix4 R = MatMultiply(RotateZMatrix(kHalfPi), TranslateMatrix({0, 150, 0}));
  ExpectNear(Vec4Transform(OriginVector4, R), {0, 150, 0, 1});
}

// Each entry taken the plain way: four extended products summed left to
// right, rounded once.
TMatrix4 PlainMultiply(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 C;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) {
      TExtended Sum = 0;
      for (int K = 0; K < 4; ++K) Sum = K ? Sum + Extend(A.M[I][K]) * B.M[K][J] : Extend(A.M[I][K]) * B.M[K][J];
      C.M[I][J] = Round32(Sum);
    }
  return C;
}

// A NaN's sign is left open by the language (which of two NaN operands an
// operation passes on may differ between two builds of one expression, as
// with aarch64's library calls), so any NaN matches any other.
void ExpectSameBits(const TMatrix4& Got, const TMatrix4& Want, int Trial) {
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J)
      if (!(std::isnan(Got.M[I][J]) && std::isnan(Want.M[I][J]))) {
        ASSERT_EQ(0, std::memcmp(&Got.M[I][J], &Want.M[I][J], sizeof(float)))
            << "trial " << Trial << " [" << I << "][" << J << "]: " << Got.M[I][J] << " for " << Want.M[I][J];
      }
}

// Random matrices of every magnitude, with zeros of both signs, repeated and
// negated entries (for cancellation), subnormals, overflow and NaN; and rows
// and columns whose sums a double rounds differently: on a midpoint between
// two floats, and cancelling down to a term the double lost.
TEST(Matrices4, MultiplyRoundsAsTheExtendedForm) {
  const float Tiny = std::ldexp(1.0f, -30), Mid = std::ldexp(1.0f, -12);
  struct Case {
    float Row[4], Column[4];
  } Cases[] = {
      {{1, Mid, Tiny, 0}, {1, Mid, Tiny, 0}},             // 1 + 2^-24 + 2^-60: the double sits on the midpoint
      {{1, Mid, -Tiny, 0}, {-1, -Mid, Tiny, 0}},          // its negation
      {{1, Tiny, -1, 0x1p-50f}, {1, Tiny, 1, 0x1p-50f}},  // 1 + 2^-60 - 1 + 2^-100: the double keeps 2^-100 only
      {{0.0f, -0.0f, 0.0f, -0.0f}, {-3, 5, -0.0f, 2}},    // signed zeros only
  };
  std::mt19937 Rng(4);
  std::uniform_real_distribution<float> Unit(-1, 1);
  std::uniform_int_distribution<int> Exponent(-40, 40);
  std::vector<float> Recent{1.0f};
  const auto Entry = [&]() -> float {
    float V = 0;
    switch (Rng() % 16) {
      case 0:
        V = 0.0f;
        break;
      case 1:
        V = -0.0f;
        break;
      case 2:
        V = static_cast<float>(static_cast<int>(Rng() % 9) - 4);
        break;
      case 3:
        V = -Recent[Rng() % Recent.size()];
        break;
      case 4:
        V = Recent[Rng() % Recent.size()];
        break;
      case 5:
        V = std::ldexp(Unit(Rng), -140);
        break;
      case 6:
        V = Rng() % 8 ? std::ldexp(Unit(Rng), 70) : std::numeric_limits<float>::quiet_NaN();
        break;
      default:
        V = std::ldexp(Unit(Rng), Exponent(Rng));
        break;
    }
    if (Recent.size() < 64) Recent.push_back(V);
    else Recent[Rng() % 64] = V;
    return V;
  };
  for (int Trial = 0; Trial < 300000; ++Trial) {
    TMatrix4 A, B;
    for (int I = 0; I < 4; ++I)
      for (int J = 0; J < 4; ++J) {
        A.M[I][J] = Entry();
        B.M[I][J] = Entry();
      }
    if (Trial < static_cast<int>(std::size(Cases)))
      for (int K = 0; K < 4; ++K) {
        A.M[Trial % 4][K] = Cases[Trial].Row[K];
        B.M[K][Trial % 4] = Cases[Trial].Column[K];
      }
    ExpectSameBits(MatMultiply(A, B), PlainMultiply(A, B), Trial);
    if (HasFatalFailure()) return;
  }
}

TEST(Matrices4, LookAtFromBehindTheOriginIsATranslation) {
  TMatrix4 Expected = IdentityMatrix;
  Expected.M[3][2] = 100;
  EXPECT_EQ(LookAtMatrix({0, 0, -100}, {0, 0, 0}, {0, 1, 0}), Expected);
}

TEST(Matrices4, LookAtFromTheSideKeepsUpAndPutsTheTargetAhead) {
  const TMatrix4 View = LookAtMatrix({100, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectNear(Vec4Transform(OriginVector4, View), {0, 0, 100, 1});
  ExpectNear(Vec4Transform({0, 10, 0, 1}, View), {0, 10, 100, 1});
  // Looking along -X with +Y up, world +Z lies to the right.
  ExpectNear(Vec4Transform({0, 0, 10, 1}, View), {10, 0, 100, 1});
}

TEST(Matrices4, LookAtWithEyeOnTargetIsDegenerateButFinite) {
  const TMatrix4 M = LookAtMatrix({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  for (const auto& Row : M.M)
    for (float V : Row) EXPECT_FALSE(std::isnan(V));
}

TMatrix4 Skewed() {
  TMatrix4 M = MatMultiply(MatMultiply(ScaleMatrix({1.5f, -0.75f, 2}), RotateXMatrix(0.3)), RotateYMatrix(-1.1));
  return MatMultiply(M, TranslateMatrix({10.25f, -3, 400}));
}

std::vector<TVector4> Sources(int N) {
  std::vector<TVector4> V(static_cast<std::size_t>(N));
  for (int I = 0; I < N; ++I)
    V[static_cast<std::size_t>(I)] = TVector4{0.37f * static_cast<float>(I) - 3, 1.0f / static_cast<float>(I + 1),
                                              static_cast<float>(I * I) * 0.01f, 7.0f /* W is not read */};
  return V;
}

std::vector<TVector4> Transformed(const std::vector<TVector4>& Src, const TMatrix4& M, bool UseSSE) {
  TSimdPaths Path(UseSSE);
  std::vector<TVector4> Dest(Src.size());
  TransformVectors(Src.data(), Dest.data(), static_cast<std::int32_t>(Src.size() / 2), M);
  return Dest;
}

TEST(TransformVectors, DetectionFindsSSE2OnThisMachine) {
  const TCPUFeatures Saved = CPUFeatures;
  DetectCPUFeatures();
#if defined(__x86_64__) && Q9_SIMD_SSE2
  EXPECT_TRUE(CPUFeatures.HasSSE2);
#else
  EXPECT_FALSE(CPUFeatures.HasSSE2);
#endif
  CPUFeatures = Saved;
}

class TransformVectorsOnPath : public TSimdPathTest {};
INSTANTIATE_TEST_SUITE_P(BothPaths, TransformVectorsOnPath, ::testing::ValuesIn(kBothPaths), SimdPathName);

TEST_P(TransformVectorsOnPath, AgreesWithTheSingleVectorTransform) {
  const TMatrix4 M = Skewed();
  const int N = 7;  // odd: the eighth element is transformed too
  std::vector<TVector4> Src = Sources(N + 3), Dest(N + 3, TVector4{-1, -1, -1, -1});
  TransformVectors(Src.data(), Dest.data(), (N + 1) / 2, M);
  for (int I = 0; I < N + 1; ++I) {
    TVector4 V = Src[static_cast<std::size_t>(I)];
    V.W = 1;
    const TVector4 Want = Vec4Transform(V, M), Got = Dest[static_cast<std::size_t>(I)];
    for (float D : {Got.X - Want.X, Got.Y - Want.Y, Got.Z - Want.Z})
      EXPECT_LE(std::fabs(D), 1e-6f * (1 + std::fabs(Want.X) + std::fabs(Want.Y) + std::fabs(Want.Z)));
    EXPECT_EQ(Got.W, 1.0f);
  }
  EXPECT_EQ(Dest[static_cast<std::size_t>(N + 1)], (TVector4{-1, -1, -1, -1}));
}

// Bit for bit, over vectors and matrices of every magnitude and sign, in place
// as well as into another buffer.
TEST(TransformVectors, BothPathsGiveTheSameBits) {
  std::mt19937 Rng(20261221);
  std::uniform_real_distribution<float> Unit(-1, 1);
  std::uniform_int_distribution<int> Exponent(-30, 30);
  const auto Random = [&] { return std::ldexp(Unit(Rng), Exponent(Rng)); };
  for (int Trial = 0; Trial < 200; ++Trial) {
    TMatrix4 M;
    for (auto& Row : M.M)
      for (float& V : Row) V = Random();
    std::vector<TVector4> Src(1000);
    for (TVector4& V : Src) V = TVector4{Random(), Random(), Random(), Random()};
    const std::vector<TVector4> Scalar = Transformed(Src, M, false), Sse = Transformed(Src, M, true);
    ASSERT_EQ(0, std::memcmp(Scalar.data(), Sse.data(), Scalar.size() * sizeof(TVector4))) << "trial " << Trial;
  }
}

TEST_P(TransformVectorsOnPath, InPlaceMatchesSeparateBuffers) {
  const TMatrix4 M = Skewed();
  std::vector<TVector4> Src = Sources(10), Dest(10), InPlace = Src;
  TransformVectors(Src.data(), Dest.data(), 5, M);
  TransformVectors(InPlace.data(), InPlace.data(), 5, M);
  EXPECT_EQ(InPlace, Dest);
}

TEST_P(TransformVectorsOnPath, ZeroPairsTouchNothing) {
  std::vector<TVector4> Src = Sources(2), Dest(2, TVector4{5, 5, 5, 5});
  TransformVectors(Src.data(), Dest.data(), 0, Skewed());
  EXPECT_EQ(Dest, std::vector<TVector4>(2, TVector4{5, 5, 5, 5}));
}

}  // namespace
