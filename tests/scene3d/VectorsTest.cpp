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
  const TVector3 a{1, 2, 3}, b{4, 5, 6};
  EXPECT_EQ(Vec3Sub(a, b), (TVector3{-3, -3, -3}));
  EXPECT_EQ(Vec3Cross(a, b), (TVector3{-3, 6, -3}));
  EXPECT_EQ(Vec3Cross(b, a), (TVector3{3, -6, 3}));
  EXPECT_EQ(Vec3Dot(a, b), 32.0f);
  // In 32-bit floats 1e8 + 1 is 1e8 and the sum would come out 0.
  EXPECT_EQ(Vec3Dot(TVector3{1e8f, 1, -1e8f}, TVector3{1, 1, 1}), 1.0f);
  EXPECT_EQ(Vec3Length(TVector3{3, 4, 12}), 13.0f);
}

TEST(Vectors3, NormalizeKeepsDirectionAndZeroStaysZero) {
  EXPECT_EQ(Vec3Normalize(ZeroVector3), ZeroVector3);
  const TVector3 n = Vec3Normalize(TVector3{0, -3, 4});
  EXPECT_FLOAT_EQ(n.X, 0.0f);
  EXPECT_FLOAT_EQ(n.Y, -0.6f);
  EXPECT_FLOAT_EQ(n.Z, 0.8f);
}

TEST(Vectors4, OperationsIgnoreWExceptDivision) {
  const TVector4 a{1, 2, 3, 9}, b{4, 5, 6, 7};
  EXPECT_EQ(Vec4Sub(a, b), (TVector4{-3, -3, -3, 1}));
  EXPECT_EQ(Vec4Cross(a, b), (TVector4{-3, 6, -3, 1}));
  EXPECT_EQ(Vec4Dot(a, b), 32.0f);
  EXPECT_EQ(Vec4Length(TVector4{3, 4, 12, 0}), 13.0f);
  EXPECT_EQ(Vec4ToVec3(TVector4{2, 4, 6, 2}), (TVector3{1, 2, 3}));
  EXPECT_EQ(Vector4(1, 2, 3), (TVector4{1, 2, 3, 1}));
}

TEST(Vectors4, AngleIsClampedAndNeverNaN) {
  const float pi = static_cast<float>(std::numbers::pi);
  struct Case {
    TVector4 A, B;
    float Expected;
  } cases[] = {
      {{3, 4, 0, 1}, {6, 8, 0, 1}, 0.0f},
      {{0, 3, 4, 1}, {0, -6, -8, 1}, pi},
      {{1, 0, 0, 1}, {0, 5, 0, 1}, pi / 2},
      // Rounding puts this cosine at 1.00000012; clamping gives exactly 0.
      {{0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 0.0f},
      // A zero-length argument makes the cosine undefined: it becomes -1.
      {{0, 0, 0, 1}, {0, 1, 0, 1}, pi},
  };
  for (const Case& c : cases) {
    const float angle = Vec4Angle(c.A, c.B);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_EQ(angle, c.Expected) << c.A.X << " " << c.B.X;
  }
}

TEST(Vectors4, AngleIsTheExtendedArccosRoundedOnce) {
  // The first two cosines round differently through a double arccos.
  std::vector<float> cosines{0x1.110b46p-26f, 0x1.04c444p-12f, -1.0f, 1.0f, 0.0f};
  for (int i = -50000; i <= 50000; ++i) cosines.push_back(static_cast<float>(i) / 50000.0f);
  for (float c : cosines) {
    const float expected = static_cast<float>(std::acos(static_cast<long double>(c)));
    ASSERT_EQ(Vec4AngleOf({c, 0, 0}, {1, 0, 0}, 1, 1), expected) << std::hexfloat << c;
  }
}

// Any float at all, a fifth of them from a narrow band of exponents so that
// sums cancel and roots sit near halfway points; now and then a special one.
float RandomFloat(std::mt19937& Rng) {
  const auto bits = static_cast<std::uint32_t>(Rng());
  switch (Rng() % 10) {
    case 0:
      return std::bit_cast<float>(bits);
    case 1:
      return std::array{0.0f, -0.0f, 1.0f, 1e-40f, 3e38f, INFINITY}[Rng() % 6];
    case 2:
      return std::bit_cast<float>((bits & 0x807FFFFFu) | 0x3F800000u);
    default:
      return std::ldexp(static_cast<float>(static_cast<std::int32_t>(bits)) / 2147483648.0f,
                        static_cast<int>(Rng() % 40) - 20);
  }
}

TEST(Vectors, ShortcutsRoundExactlyAsTheExtendedForms) {
  std::mt19937 rng(4);
  const auto same = [](float A, float B) {
    return std::bit_cast<std::uint32_t>(A) == std::bit_cast<std::uint32_t>(B) || (std::isnan(A) && std::isnan(B));
  };
  for (int n = 0; n < 2000000; ++n) {
    const TVector3 a{RandomFloat(rng), RandomFloat(rng), RandomFloat(rng)};
    const TVector3 b{RandomFloat(rng), RandomFloat(rng), RandomFloat(rng)};
    ASSERT_TRUE(same(Vec3Sub(a, b).Y, straight::Sub(a, b).Y)) << std::hexfloat << a.Y << " " << b.Y;
    ASSERT_TRUE(same(Vec3Length(a), straight::Length(a))) << std::hexfloat << a.X << " " << a.Y << " " << a.Z;
    ASSERT_TRUE(same(Vec3Dot(a, b), straight::Dot(a, b)))
        << std::hexfloat << a.X << " " << a.Y << " " << a.Z << " / " << b.X << " " << b.Y << " " << b.Z;
    const float la = Vec3Length(a), lb = Vec3Length(b);
    ASSERT_TRUE(same(Vec4CosineOf(a, b, la, lb), straight::Cosine(a, b, la, lb)))
        << std::hexfloat << a.X << " " << a.Y << " " << a.Z << " / " << b.X << " " << b.Y << " " << b.Z;
    const TVector4 w{a.X, a.Y, a.Z, n % 2 ? 1.0f : b.X};
    const TVector3 got = Vec4ToVec3(w), want = straight::ToVec3(w);
    ASSERT_TRUE(same(got.X, want.X) && same(got.Y, want.Y) && same(got.Z, want.Z)) << std::hexfloat << w.W;
  }
}

// Two terms cancel and the third lies at or just below a point halfway
// between two floats ((1 + 2^-12 + j 2^-23)(1 + 2^-12 - j 2^-23) =
// 1 + 2^-11 + 2^-24 - j^2 2^-46): the sums
// round on the way when the cancelling terms are 2^6 .. 2^41 times larger,
// the double ones within the bound that trusts them, the extended ones
// beyond it.
TEST(Vectors, DotProductsThatCancelRoundAsTheExtendedForm) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> mantissa(1, 2);
  const auto sign = [&] { return rng() % 2 ? 1.0f : -1.0f; };
  for (int n = 0; n < 1000000; ++n) {
    const int scale = static_cast<int>(rng() % 20) - 10;
    const float big = std::ldexp(mantissa(rng), static_cast<int>(rng() % 42)), other = mantissa(rng) * sign();
    const auto at = static_cast<int>(rng() % 3);
    float a[3], b[3];
    const float off = static_cast<float>(rng() % 16) * 0x1p-23f;  // j^2 2^-46 below the halfway point
    a[at] = std::ldexp(1.0f + 0x1p-12f + off, scale) * sign();
    b[at] = std::ldexp(1.0f + 0x1p-12f - off, -scale);
    a[(at + 1) % 3] = big, b[(at + 1) % 3] = other;
    a[(at + 2) % 3] = -big, b[(at + 2) % 3] = other;
    const TVector3 u{a[0], a[1], a[2]}, v{b[0], b[1], b[2]};
    ASSERT_EQ(std::bit_cast<std::uint32_t>(Vec3Dot(u, v)), std::bit_cast<std::uint32_t>(straight::Dot(u, v)))
        << std::hexfloat << u.X << " " << u.Y << " " << u.Z << " / " << v.X << " " << v.Y << " " << v.Z;
#if Q9_SIMD_SSE2
    const auto pair = [](float V) { return _mm_set1_pd(V); };
    const TDouble2 dot = Vec3Dot2(pair(u.X), pair(u.Y), pair(u.Z), pair(v.X), pair(v.Y), pair(v.Z));
    if (_mm_movemask_pd(dot.Holds) & 1) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(_mm_cvtsd_f64(dot.Value))),
                std::bit_cast<std::uint32_t>(straight::Dot(u, v)))
          << std::hexfloat << u.X << " " << u.Y << " " << u.Z << " / " << v.X << " " << v.Y << " " << v.Z;
    }
#endif
  }
}

// Doubles of every size, and many a few ulps from a point halfway between
// two floats, or at the ends of the normal float range.
double RandomDouble(std::mt19937_64& Rng) {
  const std::uint64_t bits = Rng();
  switch (Rng() % 4) {
    case 0:
      return std::bit_cast<double>(bits);
    case 1: {
      const std::uint64_t halfway = std::uint64_t{1} << 28;
      const std::uint64_t low = halfway + Rng() % 80 - 40;
      return std::bit_cast<double>((bits & ~((std::uint64_t{1} << 29) - 1)) | low);
    }
    case 2: {
      const double ends[] = {0x1p-126, 0x1.fffffep127, 0x1.fffffe1p127, 0.0, INFINITY, NAN, 0x1p-1074};
      const double end = ends[Rng() % 7];
      return std::nextafter(end, Rng() % 2 ? INFINITY : 0.0) * (Rng() % 2 ? 1 : -1);
    }
    default:
      return std::ldexp(static_cast<double>(bits >> 11), -53 - static_cast<int>(Rng() % 60));
  }
}

TEST(Vectors, RoundsLikeExactIsThePlainTest) {
  std::mt19937_64 rng(6);
  for (int n = 0; n < 2000000; n += 2) {
    const double v[2] = {RandomDouble(rng), RandomDouble(rng)};
    ASSERT_EQ(RoundsLikeExact(v[0]), straight::RoundsLikeExact(v[0])) << std::hexfloat << v[0];
#if Q9_SIMD_SSE2
    const int holds = _mm_movemask_pd(RoundsLikeExact2(_mm_loadu_pd(v)));
    for (int lane = 0; lane < 2; ++lane)
      ASSERT_EQ((holds >> lane & 1) != 0, straight::RoundsLikeExact(v[lane])) << std::hexfloat << v[lane];
#endif
  }
}

#if Q9_SIMD_SSE2
// Where a two-lane shortcut says it holds, its value rounds to the extended
// result; and on ordinary inputs it nearly always holds.
TEST(Vectors, TwoLaneShortcutsRoundExactlyAsTheExtendedForms) {
  std::mt19937 rng(7);
  int held = 0, ordinary = 0;
  const auto wide = [](float A, float B) { return _mm_set_pd(B, A); };
  const auto lanes = [](__m128d V, int Lane) {
    return static_cast<float>(Lane ? _mm_cvtsd_f64(_mm_unpackhi_pd(V, V)) : _mm_cvtsd_f64(V));
  };
  for (int n = 0; n < 1000000; ++n) {
    const bool plain = rng() % 2;
    std::uniform_real_distribution<float> unit(-100, 100);
    TVector3 a[2], b[2];
    for (TVector3* v : {a, a + 1, b, b + 1})
      *v = plain ? TVector3{unit(rng), unit(rng), unit(rng)}
                 : TVector3{RandomFloat(rng), RandomFloat(rng), RandomFloat(rng)};
    const TDouble2 length = Vec3Length2(wide(a[0].X, a[1].X), wide(a[0].Y, a[1].Y), wide(a[0].Z, a[1].Z));
    const TDouble2 dot = Vec3Dot2(wide(a[0].X, a[1].X), wide(a[0].Y, a[1].Y), wide(a[0].Z, a[1].Z),
                                  wide(b[0].X, b[1].X), wide(b[0].Y, b[1].Y), wide(b[0].Z, b[1].Z));
    float la[2], lb[2], d[2];
    for (int i = 0; i < 2; ++i) {
      la[i] = straight::Length(a[i]), lb[i] = straight::Length(b[i]), d[i] = straight::Dot(a[i], b[i]);
    }
    const TDouble2 cosine = Vec4CosineOf2(wide(d[0], d[1]), wide(la[0], la[1]), wide(lb[0], lb[1]));
    const int holds[3] = {_mm_movemask_pd(length.Holds), _mm_movemask_pd(dot.Holds), _mm_movemask_pd(cosine.Holds)};
    for (int i = 0; i < 2; ++i) {
      const float want[3] = {la[i], d[i], straight::Cosine(a[i], b[i], la[i], lb[i])};
      const float got[3] = {lanes(length.Value, i), lanes(dot.Value, i),
                            std::clamp(lanes(cosine.Value, i), -1.0f, 1.0f)};
      for (int f = 0; f < 3; ++f) {
        if (holds[f] >> i & 1) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(got[f]), std::bit_cast<std::uint32_t>(want[f]))
              << f << " " << std::hexfloat << a[i].X << " " << a[i].Y << " " << a[i].Z << " / " << b[i].X << " "
              << b[i].Y << " " << b[i].Z;
        }
      }
      if (plain) {
        ordinary += 3;
        for (int f = 0; f < 3; ++f) held += holds[f] >> i & 1;
      }
    }
  }
  EXPECT_GT(held, ordinary - ordinary / 1000);
}
#endif

TEST(VectorLists, ReserveGrowsInStepsAndNeverShrinks) {
  TVectors4 list;
  struct Step {
    std::int32_t Reserve, Capacity;
  } steps[] = {{0, 0}, {-5, 0}, {1, 512}, {512, 512}, {513, 1024}, {10, 1024}};
  for (const Step& s : steps) {
    list.Reserve(s.Reserve);
    EXPECT_EQ(list.Capacity(), s.Capacity) << s.Reserve;
  }
  EXPECT_THROW(list.Reserve(INT32_MAX), std::bad_alloc);
  EXPECT_EQ(list.Capacity(), 1024);
}

TEST(VectorLists, AddKeepsElementsAcrossGrowthAndClearKeepsStorage) {
  TVectors4 list;
  for (int i = 0; i < 600; ++i) EXPECT_EQ(list.Add(Vector4(static_cast<float>(i), 1, 2)), i);
  EXPECT_EQ(list.Capacity(), 1024);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list.Data()) % 16, 0u);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(list.Items(i)->X, static_cast<float>(i));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 1024);
}

TEST(VectorLists, PointItemsOutsideTheListAreNull) {
  TPoints2 points;
  EXPECT_EQ(points.Items(0), nullptr);
  points.Add(Point2(1.5f, -2.0f));
  points.Add(Point2(3.0, 4.0));
  EXPECT_EQ(points.Items(-1), nullptr);
  EXPECT_EQ(points.Items(2), nullptr);
  ASSERT_NE(points.Items(1), nullptr);
  EXPECT_EQ(*points.Items(1), Point2(3.0f, 4.0f));
}

TMemoryStreamEx StreamOf(std::int32_t Count, std::initializer_list<float> Values) {
  TMemoryStreamEx s;
  WriteInt32(s, Count);
  for (float v : Values) s.Write(&v, sizeof v);
  s.Rewind();
  return s;
}

TEST(VectorLists, LoadFromStreamReadsCountThenElements) {
  TMemoryStreamEx s = StreamOf(2, {1, 2, 3, 4, 5, 6, 99});
  TVectors3 list;
  list.LoadFromStream(s);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(1), (TVector3{4, 5, 6}));
  EXPECT_EQ(s.Position(), 4u + 24u);

  TMemoryStreamEx empty = StreamOf(0, {});
  list.LoadFromStream(empty);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(empty.Position(), 4u);
}

TEST(VectorLists, BadCountsFailBeforeReserving) {
  struct Case {
    const char* Name;
    std::int32_t Count;
    int Floats;
  } cases[] = {{"negative", -1, 6}, {"absurd", INT32_MAX, 6}, {"short", 3, 5}, {"beyond rest", 1000, 6}};
  for (const Case& c : cases) {
    TMemoryStreamEx s;
    WriteInt32(s, c.Count);
    for (int i = 0; i < c.Floats; ++i) WriteInt32(s, 0);
    s.Rewind();
    TPoints2 points;
    TVectors3 vectors;
    EXPECT_THROW(vectors.LoadFromStream(s), EStreamReadError) << c.Name;
    s.Rewind();
    EXPECT_THROW(points.LoadFromStream(s), EStreamReadError) << c.Name;
    EXPECT_EQ(vectors.Capacity(), 0) << c.Name;
    EXPECT_EQ(points.Capacity(), 0) << c.Name;
    EXPECT_EQ(points.Count(), 0) << c.Name;
  }
}

// Ties go to even on both paths; random values of every magnitude up to 2^62,
// halves among them.
TEST(RoundToInt, BothPathsGiveTheSameInteger) {
  for (double v : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, -0.0, 4503599627370497.0})
    EXPECT_EQ(RoundToInt(v), RoundToIntScalar(v)) << v;
  EXPECT_EQ(RoundToIntScalar(2.5), 2);
  EXPECT_EQ(RoundToIntScalar(-1.5), -2);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-4, 62);
  for (int n = 0; n < 1000000; ++n) {
    const double v = std::ldexp(unit(rng), exponent(rng)), half = std::floor(v) + 0.5;
    ASSERT_EQ(RoundToInt(v), RoundToIntScalar(v)) << v;
    ASSERT_EQ(RoundToInt(half), RoundToIntScalar(half)) << half;
  }
}

}  // namespace
