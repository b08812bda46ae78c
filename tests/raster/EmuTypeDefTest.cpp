/*
 * Pins down the exact bits of the small colour and record helpers that drawing builds on.
 * LerpColor and AddSaturated are held against a slow per-byte rule or a scalar form over wide
 * sweeps of input, with a few hand-worked values beside them. The remaining tests fix the corner
 * order, the colour layouts and the number of pixels written.
 */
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
  const std::uint32_t a = 0x12345678u, b = 0xFEDCBA98u;
  EXPECT_EQ(LerpColor(a, b, 0), b);
  EXPECT_EQ(LerpColor(a, b, 255), a);
  // The weight belongs to the first colour: (255 * 128 + 128) >> 8 = 128 per byte.
  EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0x00000000u, 128), 0x80808080u);
  // Halves rounded separately: 1 + 253.
  EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0xFFFFFFFFu, 1), 0xFEFEFEFEu);
}

// The two-lanes-per-word form against the per-byte rule, every byte pair and
// weight, each byte position fed different values so a lane mix-up shows.
TEST(LerpColor, MatchesPerByteRuleEverywhere) {
  // Weights 0 and 255 are left out because they return an input unchanged. The rule below would
  // give 254 for two bytes of 255 at weight 255.
  for (int w = 1; w < 255; ++w)
    for (int x = 0; x < 256; ++x)
      for (int y = 0; y < 256; y += 3) {
        const std::uint32_t a = static_cast<std::uint32_t>(x | (255 - x) << 8 | (x ^ 0x5A) << 16 | y << 24);
        const std::uint32_t b = static_cast<std::uint32_t>(y | x << 8 | (255 - y) << 16 | (x ^ 0xA5) << 24);
        std::uint32_t expect = 0;
        for (int c = 0; c < 4; ++c) {
          const std::uint32_t ab = (a >> (8 * c)) & 0xFF, bb = (b >> (8 * c)) & 0xFF;
          const std::uint32_t v = ((ab * w + 128) >> 8) + ((bb * (255 - w) + 128) >> 8);
          // The two rounded parts must fit one byte, otherwise the or below would spill into the
          // next channel.
          ASSERT_LE(v, 255u);
          expect |= v << (8 * c);
        }
        ASSERT_EQ(LerpColor(a, b, w), expect) << "w=" << w << " a=" << std::hex << a << " b=" << b;
      }
}

TEST(Records, Constructors) {
  // Corners run from the top left by way of the top right and bottom right to the bottom left, an
  // order the rectangle code depends on.
  const TQuad q = RectQuad(0, 0, 160, 100);
  const TPoint2 expect[4] = {{0, 0}, {160, 0}, {160, 100}, {0, 100}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.Corners[i], expect[i]) << i;
  // The sum is formed in double before rounding to float.
  EXPECT_EQ(RectQuad(16777216.0, 0, 1.0, 0).Corners[1].X, 16777216.0f);
  EXPECT_EQ(RectQuad(0.1, 0.2, 0.3, 0.4).Corners[2], Point2(0.1 + 0.3, 0.2 + 0.4));

  for (std::uint32_t c : Grey4(0x40).Colors) EXPECT_EQ(c, 0xFF404040u);
  for (std::uint32_t c : Alpha4(0x80).Colors) EXPECT_EQ(c, 0x80FFFFFFu);
  const TColor4 c4 = Color4(1, 2, 3, 4);
  EXPECT_EQ(c4.Colors[0], 1u);
  EXPECT_EQ(c4.Colors[3], 4u);

  const TPatternRect p = PatternRect(7);
  EXPECT_EQ(p.Pattern, 7);
  // The or is zero only if every one of the fields is zero.
  EXPECT_EQ(p.X | p.Y | p.Width | p.Height, 0);
  EXPECT_FALSE(p.FlipVertical || p.FlipHorizontal || FullPattern.FlipVertical);
  EXPECT_EQ(FullPattern.Pattern | FullPattern.Width | FullPattern.Height, 0);
}

TEST(FillPixels, WritesExactlyCount) {
  // The elements around the filled range act as guards, so a write one too early or too late
  // changes a 9.
  std::uint32_t buf[6] = {9, 9, 9, 9, 9, 9};
  FillPixels(buf + 1, 4, 0xABCD0123u);
  EXPECT_EQ(buf[0], 9u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(buf[i], 0xABCD0123u);
  EXPECT_EQ(buf[5], 9u);
  FillPixels(buf, 0, 0);
  EXPECT_EQ(buf[0], 9u);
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
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t b = 0; b < 256; ++b) {
      // The xor turns bytes 0 and 2 into 255 - a, so neighbouring lanes differ and a carry between
      // them shows, while each lane still meets every pair.
      const std::uint32_t x = a * 0x01010101u ^ 0x00FF00FFu, y = b * 0x01010101u;
      ASSERT_EQ(AddSaturated(x, y), AddSaturatedScalar(x, y)) << a << " " << b;
    }
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(5);
  for (int n = 0; n < 1000000; ++n) {
    const auto x = static_cast<std::uint32_t>(rng()), y = static_cast<std::uint32_t>(rng());
    ASSERT_EQ(AddSaturated(x, y), AddSaturatedScalar(x, y)) << x << " " << y;
  }
}

}  // namespace
