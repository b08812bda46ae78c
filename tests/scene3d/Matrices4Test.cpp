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
  } cases[] = {
      {"Y", RotateYMatrix(kHalfPi), {1, 0, 0, 1}, {0, 0, -1, 1}},
      {"Y of z", RotateYMatrix(kHalfPi), {0, 0, 1, 1}, {1, 0, 0, 1}},
      {"X", RotateXMatrix(kHalfPi), {0, 1, 0, 1}, {0, 0, 1, 1}},
      {"X of z", RotateXMatrix(kHalfPi), {0, 0, 1, 1}, {0, -1, 0, 1}},
      {"Z", RotateZMatrix(kHalfPi), {1, 0, 0, 1}, {0, 1, 0, 1}},
      {"Z of y", RotateZMatrix(kHalfPi), {0, 1, 0, 1}, {-1, 0, 0, 1}},
      {"translate", TranslateMatrix({5, -6, 7}), {1, 2, 3, 1}, {6, -4, 10, 1}},
      {"scale", ScaleMatrix({2, 3, -4}), {1, 2, 3, 1}, {2, 6, -12, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectNear(Vec4Transform(c.In, c.M), c.Out);
  }
}

TEST(Matrices4, RotationEntriesAreRoundedOnceAndNegatedExactly) {
  const double angle = 0.7;
  const TMatrix4 m = RotateXMatrix(angle);
  EXPECT_EQ(m.M[1][1], static_cast<float>(std::cos(static_cast<long double>(angle))));
  EXPECT_EQ(m.M[1][2], static_cast<float>(std::sin(static_cast<long double>(angle))));
  EXPECT_EQ(m.M[2][1], -m.M[1][2]);
  EXPECT_EQ(m.M[0][0], 1.0f);
  EXPECT_EQ(m.M[3][3], 1.0f);
  const TMatrix4 y = RotateYMatrix(angle);
  EXPECT_EQ(y.M[2][0], m.M[1][2]);
  EXPECT_EQ(y.M[0][2], -m.M[1][2]);
}

// Angles of every size and sign, near the zeros of both, zeros, NaN and
// infinity, and two whose cosine and sine a double rounds to the neighbouring
// float: each rotation's entries are the extended sine and cosine rounded once.
TEST(Matrices4, RotationsRoundTheExtendedSineAndCosine) {
  const double hard[] = {0x1.396f36b0ea94p+3, -0x1.34d7a599f3a7cp+4};
  std::mt19937_64 rng(45);
  std::uniform_real_distribution<double> unit(-1, 1);
  const auto angle = [&](int N) -> double {
    if (N < static_cast<int>(std::size(hard))) return hard[N];
    switch (N % 8) {
      case 0:
        return std::ldexp(unit(rng), static_cast<int>(rng() % 200) - 150);
      case 1:
        return static_cast<double>(static_cast<long>(rng() % 4001) - 2000) * kHalfPi + unit(rng) * 1e-9;
      case 2:
        return std::ldexp(unit(rng), static_cast<int>(rng() % 60));
      case 3:
        return N % 16 == 3 ? 0.0 : -0.0;
      case 4:
        return N % 3 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
      default:
        return unit(rng) * 20;
    }
  };
  // Any NaN matches any other, as in ExpectSameBits below: mingw's cosine of
  // an infinity gives a NaN of the other sign.
  const auto same = [](float A, float B) {
    return (std::isnan(A) && std::isnan(B)) || std::memcmp(&A, &B, sizeof A) == 0;
  };
  for (int n = 0; n < 400000; ++n) {
    const double a = angle(n);
    const float c = Round32(std::cos(static_cast<TExtended>(a))), s = Round32(std::sin(static_cast<TExtended>(a)));
    const TMatrix4 x = RotateXMatrix(a), y = RotateYMatrix(a), z = RotateZMatrix(a);
    ASSERT_TRUE(same(x.M[1][1], c) && same(x.M[2][2], c) && same(y.M[0][0], c) && same(z.M[1][1], c))
        << "angle " << a << ": cos " << x.M[1][1] << " for " << c;
    ASSERT_TRUE(same(x.M[1][2], s) && same(y.M[2][0], s) && same(z.M[0][1], s) && same(x.M[2][1], -s))
        << "angle " << a << ": sin " << x.M[1][2] << " for " << s;
  }
}

TEST(Matrices4, MultiplyAppendsTheRightHandStep) {
  // Translate, then rotate about the origin: the point swings around.
  const TMatrix4 m = MatMultiply(TranslateMatrix({0, 150, 0}), RotateZMatrix(kHalfPi));
  ExpectNear(Vec4Transform(OriginVector4, m), {-150, 0, 0, 1}, 1e-4f);
  const TMatrix4 r = MatMultiply(RotateZMatrix(kHalfPi), TranslateMatrix({0, 150, 0}));
  ExpectNear(Vec4Transform(OriginVector4, r), {0, 150, 0, 1});
}

// Each entry taken the plain way: four extended products summed left to
// right, rounded once.
TMatrix4 PlainMultiply(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 c;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      TExtended sum = 0;
      for (int k = 0; k < 4; ++k) sum = k ? sum + Extend(A.M[i][k]) * B.M[k][j] : Extend(A.M[i][k]) * B.M[k][j];
      c.M[i][j] = Round32(sum);
    }
  return c;
}

// A NaN's sign is left open by the language (which of two NaN operands an
// operation passes on may differ between two builds of one expression, as
// with aarch64's library calls), so any NaN matches any other.
void ExpectSameBits(const TMatrix4& Got, const TMatrix4& Want, int Trial) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::isnan(Got.M[i][j]) && std::isnan(Want.M[i][j]))) {
        ASSERT_EQ(0, std::memcmp(&Got.M[i][j], &Want.M[i][j], sizeof(float)))
            << "trial " << Trial << " [" << i << "][" << j << "]: " << Got.M[i][j] << " for " << Want.M[i][j];
      }
}

// Random matrices of every magnitude, with zeros of both signs, repeated and
// negated entries (for cancellation), subnormals, overflow and NaN; and rows
// and columns whose sums a double rounds differently: on a midpoint between
// two floats, and cancelling down to a term the double lost.
TEST(Matrices4, MultiplyRoundsAsTheExtendedForm) {
  const float tiny = std::ldexp(1.0f, -30), mid = std::ldexp(1.0f, -12);
  struct Case {
    float Row[4], Column[4];
  } cases[] = {
      {{1, mid, tiny, 0}, {1, mid, tiny, 0}},             // 1 + 2^-24 + 2^-60: the double sits on the midpoint
      {{1, mid, -tiny, 0}, {-1, -mid, tiny, 0}},          // its negation
      {{1, tiny, -1, 0x1p-50f}, {1, tiny, 1, 0x1p-50f}},  // 1 + 2^-60 - 1 + 2^-100: the double keeps 2^-100 only
      {{0.0f, -0.0f, 0.0f, -0.0f}, {-3, 5, -0.0f, 2}},    // signed zeros only
  };
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::vector<float> recent{1.0f};
  const auto entry = [&]() -> float {
    float v = 0;
    switch (rng() % 16) {
      case 0:
        v = 0.0f;
        break;
      case 1:
        v = -0.0f;
        break;
      case 2:
        v = static_cast<float>(static_cast<int>(rng() % 9) - 4);
        break;
      case 3:
        v = -recent[rng() % recent.size()];
        break;
      case 4:
        v = recent[rng() % recent.size()];
        break;
      case 5:
        v = std::ldexp(unit(rng), -140);
        break;
      case 6:
        v = rng() % 8 ? std::ldexp(unit(rng), 70) : std::numeric_limits<float>::quiet_NaN();
        break;
      default:
        v = std::ldexp(unit(rng), exponent(rng));
        break;
    }
    if (recent.size() < 64) recent.push_back(v);
    else recent[rng() % 64] = v;
    return v;
  };
  for (int trial = 0; trial < 300000; ++trial) {
    TMatrix4 a, b;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        a.M[i][j] = entry();
        b.M[i][j] = entry();
      }
    if (trial < static_cast<int>(std::size(cases)))
      for (int k = 0; k < 4; ++k) {
        a.M[trial % 4][k] = cases[trial].Row[k];
        b.M[k][trial % 4] = cases[trial].Column[k];
      }
    ExpectSameBits(MatMultiply(a, b), PlainMultiply(a, b), trial);
    if (HasFatalFailure()) return;
  }
}

TEST(Matrices4, LookAtFromBehindTheOriginIsATranslation) {
  TMatrix4 expected = IdentityMatrix;
  expected.M[3][2] = 100;
  EXPECT_EQ(LookAtMatrix({0, 0, -100}, {0, 0, 0}, {0, 1, 0}), expected);
}

TEST(Matrices4, LookAtFromTheSideKeepsUpAndPutsTheTargetAhead) {
  const TMatrix4 view = LookAtMatrix({100, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectNear(Vec4Transform(OriginVector4, view), {0, 0, 100, 1});
  ExpectNear(Vec4Transform({0, 10, 0, 1}, view), {0, 10, 100, 1});
  // Looking along -X with +Y up, world +Z lies to the right.
  ExpectNear(Vec4Transform({0, 0, 10, 1}, view), {10, 0, 100, 1});
}

TEST(Matrices4, LookAtWithEyeOnTargetIsDegenerateButFinite) {
  const TMatrix4 m = LookAtMatrix({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  for (const auto& row : m.M)
    for (float v : row) EXPECT_FALSE(std::isnan(v));
}

TMatrix4 Skewed() {
  TMatrix4 m = MatMultiply(MatMultiply(ScaleMatrix({1.5f, -0.75f, 2}), RotateXMatrix(0.3)), RotateYMatrix(-1.1));
  return MatMultiply(m, TranslateMatrix({10.25f, -3, 400}));
}

std::vector<TVector4> Sources(int N) {
  std::vector<TVector4> v(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i)
    v[static_cast<std::size_t>(i)] = TVector4{0.37f * static_cast<float>(i) - 3, 1.0f / static_cast<float>(i + 1),
                                              static_cast<float>(i * i) * 0.01f, 7.0f /* W is not read */};
  return v;
}

std::vector<TVector4> Transformed(const std::vector<TVector4>& Src, const TMatrix4& M, bool UseSSE) {
  TSimdPaths path(UseSSE);
  std::vector<TVector4> dest(Src.size());
  TransformVectors(Src.data(), dest.data(), static_cast<std::int32_t>(Src.size() / 2), M);
  return dest;
}

TEST(TransformVectors, DetectionFindsSSE2OnThisMachine) {
  const TCPUFeatures saved = CPUFeatures;
  DetectCPUFeatures();
#if defined(__x86_64__) && Q9_SIMD_SSE2
  EXPECT_TRUE(CPUFeatures.HasSSE2);
#else
  EXPECT_FALSE(CPUFeatures.HasSSE2);
#endif
  CPUFeatures = saved;
}

TEST(TransformVectors, BothPathsAgreeWithTheSingleVectorTransform) {
  const TMatrix4 m = Skewed();
  const int n = 7;  // odd: the eighth element is transformed too
  for (bool sse : kBothPaths) {
    SCOPED_TRACE(sse ? "sse" : "scalar");
    TSimdPaths path(sse);
    std::vector<TVector4> src = Sources(n + 3), dest(n + 3, TVector4{-1, -1, -1, -1});
    TransformVectors(src.data(), dest.data(), (n + 1) / 2, m);
    for (int i = 0; i < n + 1; ++i) {
      TVector4 v = src[static_cast<std::size_t>(i)];
      v.W = 1;
      const TVector4 want = Vec4Transform(v, m), got = dest[static_cast<std::size_t>(i)];
      for (float d : {got.X - want.X, got.Y - want.Y, got.Z - want.Z})
        EXPECT_LE(std::fabs(d), 1e-6f * (1 + std::fabs(want.X) + std::fabs(want.Y) + std::fabs(want.Z)));
      EXPECT_EQ(got.W, 1.0f);
    }
    EXPECT_EQ(dest[static_cast<std::size_t>(n + 1)], (TVector4{-1, -1, -1, -1}));
  }
}

// Bit for bit, over vectors and matrices of every magnitude and sign, in place
// as well as into another buffer.
TEST(TransformVectors, BothPathsGiveTheSameBits) {
  std::mt19937 rng(20261221);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  const auto random = [&] { return std::ldexp(unit(rng), exponent(rng)); };
  for (int trial = 0; trial < 200; ++trial) {
    TMatrix4 m;
    for (auto& row : m.M)
      for (float& v : row) v = random();
    std::vector<TVector4> src(1000);
    for (TVector4& v : src) v = TVector4{random(), random(), random(), random()};
    const std::vector<TVector4> scalar = Transformed(src, m, false), sse = Transformed(src, m, true);
    ASSERT_EQ(0, std::memcmp(scalar.data(), sse.data(), scalar.size() * sizeof(TVector4))) << "trial " << trial;
  }
}

TEST(TransformVectors, InPlaceMatchesSeparateBuffers) {
  const TMatrix4 m = Skewed();
  for (bool sse : kBothPaths) {
    TSimdPaths path(sse);
    std::vector<TVector4> src = Sources(10), dest(10), inPlace = src;
    TransformVectors(src.data(), dest.data(), 5, m);
    TransformVectors(inPlace.data(), inPlace.data(), 5, m);
    EXPECT_EQ(inPlace, dest) << sse;
  }
}

TEST(TransformVectors, ZeroPairsTouchNothing) {
  for (bool sse : kBothPaths) {
    TSimdPaths path(sse);
    std::vector<TVector4> src = Sources(2), dest(2, TVector4{5, 5, 5, 5});
    TransformVectors(src.data(), dest.data(), 0, Skewed());
    EXPECT_EQ(dest, std::vector<TVector4>(2, TVector4{5, 5, 5, 5}));
  }
}

}  // namespace
