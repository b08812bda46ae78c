#include "raster/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Ties go to even on both paths; random values of every magnitude up to 2^62,
// halves among them.
TEST(Numeric, RoundToIntGivesTheSameIntegerOnBothPaths) {
  for (double V : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, -0.0, 4503599627370497.0})
    EXPECT_EQ(RoundToInt(V), scalar::RoundToInt(V)) << V;
  EXPECT_EQ(scalar::RoundToInt(2.5), 2);
  EXPECT_EQ(scalar::RoundToInt(-1.5), -2);
  std::mt19937_64 Rng(11);
  std::uniform_real_distribution<double> Unit(-1, 1);
  std::uniform_int_distribution<int> Exponent(-4, 62);
  for (int N = 0; N < 1000000; ++N) {
    const double V = std::ldexp(Unit(Rng), Exponent(Rng)), Half = std::floor(V) + 0.5;
    ASSERT_EQ(RoundToInt(V), scalar::RoundToInt(V)) << V;
    ASSERT_EQ(RoundToInt(Half), scalar::RoundToInt(Half)) << Half;
  }
}

// The shortcut below the unit spacing and the library beyond it agree with
// nearbyint, ties and the edges of the shortcut's range included.
template <class T>
void ExpectRoundEvenIsNearbyint() {
  const T Spacing = kUnitSpacing<T>;
  for (T V : {T(0), T(0.5), T(1.5), T(2.5), T(-0.5), T(-2.5), T(0.49999994), Spacing - T(1), Spacing - T(0.5), Spacing,
              Spacing * 2 + 1, -Spacing - 1})
    EXPECT_EQ(RoundEven(V), std::nearbyint(V)) << static_cast<double>(V);
  std::mt19937_64 Rng(5);
  std::uniform_real_distribution<double> Unit(0, 1);
  std::uniform_int_distribution<int> Exponent(-8, std::numeric_limits<T>::digits + 2);
  for (int N = 0; N < 200000; ++N) {
    const T V = static_cast<T>(std::ldexp(Unit(Rng), Exponent(Rng))), Half = std::floor(V) + T(0.5);
    ASSERT_EQ(RoundEven(V), std::nearbyint(V)) << static_cast<double>(V);
    ASSERT_EQ(RoundEven(Half), std::nearbyint(Half)) << static_cast<double>(Half);
  }
}

TEST(Numeric, RoundEvenIsNearbyintInEachPrecision) {
  ExpectRoundEvenIsNearbyint<float>();
  ExpectRoundEvenIsNearbyint<double>();
  ExpectRoundEvenIsNearbyint<long double>();
  static_assert(RoundEvenSmall(2.5) == 2.0 && RoundEvenSmall(3.5) == 4.0 && RoundEvenSmall(0.5f) == 0.0f);
}

// The two-sum error is exact: added back in extended precision it restores
// the exact sum of two doubles of far apart sizes.
TEST(Numeric, SumErrorIsTheExactRoundingError) {
  const struct {
    double A, B;
  } Cases[] = {{1.0, 0x1p-60}, {0x1p60, -1.0}, {0.1, 0.2}, {-3.0, 0x1.8p-52}, {1e300, -1e284}};
  for (const auto& C : Cases) {
    const double Sum = C.A + C.B;
    EXPECT_EQ(static_cast<long double>(Sum) + SumError(C.A, C.B, Sum),
              static_cast<long double>(C.A) + static_cast<long double>(C.B))
        << C.A << " + " << C.B;
  }
}

}  // namespace
