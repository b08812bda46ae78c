#include "raster/EmuTypeDef.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(SwapRedBlue, ExchangesBytesZeroAndTwo) {
  EXPECT_EQ(SwapRedBlue(0x11223344u), 0x11443322u);
  EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x11223344u)), 0x11223344u);
  EXPECT_EQ(SwapRedBlue(kOpaqueBlack), kOpaqueBlack);
}

TEST(LerpColor, EndWeightsAreExact) {
  const std::uint32_t A = 0x12345678u, B = 0xFEDCBA98u;
  EXPECT_EQ(LerpColor(A, B, 0), B);
  EXPECT_EQ(LerpColor(A, B, 255), A);
  EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0x00000000u, 128), 0x80808080u);
  // Halves rounded separately: 1 + 253.
  EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0xFFFFFFFFu, 1), 0xFEFEFEFEu);
}

// The two-lanes-per-word form against the per-byte rule, every byte pair and
// weight, each byte position fed different values so a lane mix-up shows.
TEST(LerpColor, MatchesPerByteRuleEverywhere) {
  for (int W = 1; W < 255; ++W)
    for (int X = 0; X < 256; ++X)
      for (int Y = 0; Y < 256; Y += 3) {
        const std::uint32_t A = static_cast<std::uint32_t>(X | (255 - X) << 8 | (X ^ 0x5A) << 16 | Y << 24);
        const std::uint32_t B = static_cast<std::uint32_t>(Y | X << 8 | (255 - Y) << 16 | (X ^ 0xA5) << 24);
        std::uint32_t Expect = 0;
        for (int C = 0; C < 4; ++C) {
          const std::uint32_t Ab = (A >> (8 * C)) & 0xFF, Bb = (B >> (8 * C)) & 0xFF;
          const std::uint32_t V = ((Ab * W + 128) >> 8) + ((Bb * (255 - W) + 128) >> 8);
          ASSERT_LE(V, 255u);
          Expect |= V << (8 * C);
        }
        ASSERT_EQ(LerpColor(A, B, W), Expect) << "w=" << W << " a=" << std::hex << A << " b=" << B;
      }
}

TEST(Records, Constructors) {
  const TQuad Q = RectQuad(0, 0, 160, 100);
  const TPoint2 Expect[4] = {{0, 0}, {160, 0}, {160, 100}, {0, 100}};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Q.Corners[I], Expect[I]) << I;
  // The sum is formed in double before rounding to float.
  EXPECT_EQ(RectQuad(16777216.0, 0, 1.0, 0).Corners[1].X, 16777216.0f);
  EXPECT_EQ(RectQuad(0.1, 0.2, 0.3, 0.4).Corners[2], Point2(0.1 + 0.3, 0.2 + 0.4));

  for (std::uint32_t C : Grey4(0x40).Colors) EXPECT_EQ(C, 0xFF404040u);
  for (std::uint32_t C : Alpha4(0x80).Colors) EXPECT_EQ(C, 0x80FFFFFFu);
  const TColor4 C4 = Color4(1, 2, 3, 4);
  EXPECT_EQ(C4.Colors[0], 1u);
  EXPECT_EQ(C4.Colors[3], 4u);

  const TPatternRect P = PatternRect(7);
  EXPECT_EQ(P.Pattern, 7);
  EXPECT_EQ(P.X | P.Y | P.Width | P.Height, 0);
  EXPECT_FALSE(P.FlipVertical || P.FlipHorizontal || FullPattern.FlipVertical);
  EXPECT_EQ(FullPattern.Pattern | FullPattern.Width | FullPattern.Height, 0);
}

TEST(FillPixels, WritesExactlyCount) {
  std::uint32_t Buf[6] = {9, 9, 9, 9, 9, 9};
  FillPixels(Buf + 1, 4, 0xABCD0123u);
  EXPECT_EQ(Buf[0], 9u);
  for (int I = 1; I < 5; ++I) EXPECT_EQ(Buf[I], 0xABCD0123u);
  EXPECT_EQ(Buf[5], 9u);
  FillPixels(Buf, 0, 0);
  EXPECT_EQ(Buf[0], 9u);
}

TEST(AddSaturated, AddsEachByteAndHoldsItAt255) {
  EXPECT_EQ(AddSaturatedScalar(0x10FF8001u, 0x20018080u), 0x30FFFF81u);
  EXPECT_EQ(AddSaturatedScalar(0x00000000u, 0xFFFFFFFFu), 0xFFFFFFFFu);
  // Sums are unsigned: 0x7F + 1 passes 0x80 without being held, and 0x7F + 0x80 reaches 255
  // exactly.
  EXPECT_EQ(AddSaturatedScalar(0x7F7F7F7Fu, 0x01010180u), 0x808080FFu);
}

// Both paths over every pair of byte values in each lane and random words.
TEST(AddSaturated, BothPathsGiveTheSameBits) {
  for (std::uint32_t A = 0; A < 256; ++A)
    for (std::uint32_t B = 0; B < 256; ++B) {
      const std::uint32_t X = A * 0x01010101u ^ 0x00FF00FFu, Y = B * 0x01010101u;
      ASSERT_EQ(AddSaturated(X, Y), AddSaturatedScalar(X, Y)) << A << " " << B;
    }
  std::mt19937 Rng(5);
  for (int N = 0; N < 1000000; ++N) {
    const auto X = static_cast<std::uint32_t>(Rng()), Y = static_cast<std::uint32_t>(Rng());
    ASSERT_EQ(AddSaturated(X, Y), AddSaturatedScalar(X, Y)) << X << " " << Y;
  }
}

}  // namespace
