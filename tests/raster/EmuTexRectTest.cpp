/*
 * Checks how quads turn into whole-pixel rectangles and what those rectangles draw on a
 * TEmuSurface. The first three tests call the rounding, pattern-cell and edge helpers directly.
 * The RectPath tests go through DrawColorQuad and DrawTexQuad and read the surface back. Textures
 * come from MakeSheet, where a texel's colour holds its own position, so a pixel read back tells
 * which texel landed there, while CountDrawn tells how much was touched and where.
 */
#include "raster/EmuTexRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QuadFixtures.h"
#include "raster/EmuCore.h"

namespace {

constexpr std::uint16_t kColorCopy = dfCopy;  // DrawColorQuad adds the rest

TEST(RoundQuad, TiesToEvenAndLimits) {
  // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Values past the
  // limit are held at kMaxCornerCoord on either side, and a NaN comes out at the negative limit,
  // so later integer steps have a bounded number to work on.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TQuad q{{Point2(0.5f, 1.5f), Point2(2.5f, -0.5f), Point2(-1.5f, 1e9f), Point2(-1e30f, nan)}};
  const TIntQuad r = RoundQuad(q);
  const TPoint expect[4] = {{0, 2}, {2, 0}, {-2, kMaxCornerCoord}, {-kMaxCornerCoord, -kMaxCornerCoord}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Corners[i], expect[i]) << i;
}

struct TPatternCase {
  TPatternRect Pattern;
  TRect Area;
};

TEST(PatternSourceRect, CellsClampOffsetsAndFlips) {
  TEmuSurface sheet;
  MakeSheet(sheet, 128, 128, 16, 16);
  auto pr = [](int P, int X = 0, int Y = 0, int W = 0, int H = 0, bool FlipV = false, bool FlipH = false) {
    TPatternRect r = PatternRect(P);
    r.X = X, r.Y = Y, r.Width = W, r.Height = H, r.FlipVertical = FlipV, r.FlipHorizontal = FlipH;
    return r;
  };
  // The sheet has 8 columns of 16, so pattern 17 is column 1, row 2, starting at (16, 32). Numbers
  // outside the sheet are held to the first or last cell: 1000 becomes 63 at (112, 112). X and Y
  // shift the start, and a width or height of zero or less means the cell's own, so height -1
  // gives 19 + 16 = 35. A flip is expressed by swapping the two edges, which leaves Left above
  // Right or Top above Bottom.
  const TPatternCase cases[] = {
      {pr(17), {16, 32, 32, 48}},
      {pr(-3), {0, 0, 16, 16}},
      {pr(1000), {112, 112, 128, 128}},
      {pr(9, 2, 3, 5, -1), {18, 19, 23, 35}},
      {pr(1, 0, 0, 0, 0, false, true), {32, 0, 16, 16}},
      {pr(8, 0, 0, 4, 6, true, false), {0, 22, 4, 16}},
  };
  for (const TPatternCase& c : cases) EXPECT_EQ(PatternSourceRect(sheet, c.Pattern), c.Area) << c.Pattern.Pattern;

  // Without a pattern size there are no cells, so the whole surface is the area and the number,
  // offsets, sizes and flips are ignored.
  TEmuSurface plain;
  MakeSheet(plain, 30, 20, 0, 0);
  EXPECT_EQ(PatternSourceRect(plain, pr(5, 3, 3, 2, 2, true, true)), (TRect{0, 0, 30, 20}));
  TEmuSurface tooSmall;
  // A cell 16 wide has no whole column on a surface 8 wide, and the result is again the full
  // surface.
  MakeSheet(tooSmall, 8, 8, 16, 4);
  EXPECT_EQ(PatternSourceRect(tooSmall, pr(0)), (TRect{0, 0, 8, 8}));
}

struct TInclusiveCase {
  TIntQuad In, Out;
};

TEST(MakeRectInclusive, LowersRightAndBottomCorners) {
  // Right and bottom edges change from one past the end to the last covered pixel: X from 1 to 5
  // becomes 1 to 4. The larger coordinate is the one lowered, wherever it stands in the corner
  // order.
  const TInclusiveCase cases[] = {
      {{{{1, 2}, {5, 2}, {5, 9}, {1, 9}}}, {{{1, 2}, {4, 2}, {4, 8}, {1, 8}}}},
      // Mirrored: the larger X is at corners 0 and 3.
      {{{{5, 9}, {1, 9}, {1, 2}, {5, 2}}}, {{{4, 8}, {1, 8}, {1, 2}, {4, 2}}}},
      // No width and no height: corners 0 and 1 go down.
      {{{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}, {{{2, 2}, {2, 2}, {3, 3}, {3, 3}}}},
  };
  for (const TInclusiveCase& c : cases) {
    TIntQuad q = c.In;
    ASSERT_TRUE(IsAxisRect(q));
    MakeRectInclusive(q);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.Corners[i], c.Out.Corners[i]) << i;
  }
  // The same rectangle listed from its top right corner is refused, because corners 0 and 1 must
  // share their Y.
  EXPECT_FALSE(IsAxisRect(TIntQuad{{{5, 2}, {5, 9}, {1, 9}, {1, 2}}}));
}

TEST(RectPath, FullSurfaceColourRows) {
  TEmuSurface s;
  s.SetSize(160, 100);
  s.DrawColorQuad(RectQuad(0, 0, 160, 100), Color4(0xFFFFFFFFu), kColorCopy);
  // Row colours mix two equal corners: exact at the ends, one lower between
  // (row 1: weight 2, 2 + 252).
  for (int x = 0; x < 160; ++x) {
    ASSERT_EQ(s.GetPixel(x, 0), 0xFFFFFFFFu) << x;
    ASSERT_EQ(s.GetPixel(x, 1), 0xFEFEFEFEu) << x;
    ASSERT_EQ(s.GetPixel(x, 99), 0xFFFFFFFFu) << x;
  }
  const std::uint32_t c = 0xFF000000u | 0x10u | 0x80u << 16;  // interface red 0x10, blue 0x80
  s.DrawColorQuad(RectQuad(0, 0, 160, 100), Color4(c), kColorCopy);
  EXPECT_EQ(s.GetPixel(0, 0), SwapRedBlue(c));
  EXPECT_EQ(s.GetPixel(159, 99), SwapRedBlue(c));
}

TEST(RectPath, SmallAndDegenerateSizes) {
  // The inclusive edges explain the odd sizes. Width 1 ends with left and right both at 10 and
  // draws nothing, while height 0 has one pair of corners lowered to 9 and so draws rows 9 and 10,
  // 5 x 2 pixels.
  struct TCase {
    TQuad Quad;
    int Drawn;
    TRect Bounds;
  } cases[] = {
      {RectQuad(10, 10, 1, 20), 0, {}},
      {RectQuad(10, 10, 2, 2), 4, {10, 10, 12, 12}},
      {RectQuad(10, 10, 5, 0), 10, {10, 9, 15, 11}},
      {RectQuad(12, 12, -2, -2), 4, {10, 10, 12, 12}},
  };
  for (const TCase& c : cases) {
    TEmuSurface s;
    s.SetSize(30, 40);
    s.DrawColorQuad(c.Quad, Color4(0xFFFFFFFFu), kColorCopy);
    TRect b;
    // Counting against 0 relies on SetSize leaving a cleared surface.
    EXPECT_EQ(CountDrawn(s, 0, &b), c.Drawn);
    // With nothing drawn, CountDrawn hands back its starting extremes, so the bounds mean nothing.
    if (c.Drawn) {
      EXPECT_EQ(b, c.Bounds);
    }
  }
}

TEST(RectPath, TextureCellsFlipsAndClipping) {
  TEmuSurface sheet;
  MakeSheet(sheet, 128, 128, 16, 16);
  TEmuSurface s;
  s.SetSize(40, 30);
  s.DrawTexQuad(sheet, RectQuad(5, 5, 16, 16), Color4(0), PatternRect(17), dfCopy);
  // The cell starts at texel (16, 32). Pixel (7, 20) lies 2 right and 15 down from the quad's
  // corner, hence (18, 47).
  EXPECT_EQ(s.GetPixel(5, 5), Texel(16, 32));
  EXPECT_EQ(s.GetPixel(20, 5), Texel(31, 32));
  EXPECT_EQ(s.GetPixel(7, 20), Texel(18, 47));
  EXPECT_EQ(CountDrawn(s, 0), 256);

  TPatternRect flip = PatternRect(17);
  flip.FlipHorizontal = true;
  s.DrawTexQuad(sheet, RectQuad(5, 5, 16, 16), Color4(0), flip, dfCopy);
  EXPECT_EQ(s.GetPixel(5, 5), Texel(31, 32));
  EXPECT_EQ(s.GetPixel(20, 6), Texel(16, 33));

  // Upside down: the texture turns over.
  s.DrawTexQuad(sheet, RectQuad(5, 21, 16, -16), Color4(0), PatternRect(17), dfCopy);
  // Corner 0 takes the top of the cell but sits at the lower edge, Y 21, so texel row 32 is drawn
  // on pixel row 20 and row 47 on pixel row 5.
  EXPECT_EQ(s.GetPixel(5, 5), Texel(16, 47));
  EXPECT_EQ(s.GetPixel(5, 20), Texel(16, 32));

  // Larger than the surface on every side, one texel per pixel.
  TEmuSurface big;
  MakeSheet(big, 60, 40, 0, 0);
  s.Clear(0);
  s.DrawTexQuad(big, RectQuad(-10, -5, 60, 40), Color4(0), FullPattern, dfCopy);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(s.GetPixel(x, y), Texel(x + 10, y + 5)) << x << "," << y;
}

TEST(RectPath, LeftClipStartsInsideTheTexture) {
  TEmuSurface tex;
  MakeSheet(tex, 40, 2, 0, 0);
  TEmuSurface s;
  s.SetSize(50, 4);
  s.DrawTexQuad(tex, RectQuad(-10, 1, 40, 2), Color4(0), FullPattern, dfCopy);
  TRect b;
  // Ten of the 40 columns fall left of the surface, which leaves 30 x 2 pixels, the first showing
  // texel column 10.
  EXPECT_EQ(CountDrawn(s, 0, &b), 60);
  EXPECT_EQ(b, (TRect{0, 1, 30, 3}));
  EXPECT_EQ(s.GetPixel(0, 1), Texel(10, 0));
  EXPECT_EQ(s.GetPixel(29, 2), Texel(39, 1));
}

// Corner colours sit at their corners whatever the drawing orientation.
TEST(RectPath, CornerColoursStayOnTheirSides) {
  const std::uint32_t c[4] = {0xFF0000F0u, 0xFF00F000u, 0xFFF00000u, 0xFFF0F0F0u};
  // Compares each byte apart, since a sum over the word would let channels hide one another. The
  // margin of 12 allows for rounding and the mix with neighbouring corners.
  auto near = [](std::uint32_t A, std::uint32_t B) {
    for (int i = 0; i < 32; i += 8)
      if (std::abs(int((A >> i) & 0xFF) - int((B >> i) & 0xFF)) > 12) return false;
    return true;
  };
  for (bool upsideDown : {false, true}) {
    TEmuSurface s;
    s.SetSize(40, 40);
    // Corner 0 of the upside-down quad is at the bottom left, yet the first colour is still
    // expected at the top left. Colours do not turn over with the quad as a texture does.
    const TQuad q = upsideDown ? RectQuad(5, 35, 30, -30) : RectQuad(5, 5, 30, 30);
    s.DrawColorQuad(q, Color4(c[0], c[1], c[2], c[3]), kColorCopy);
    EXPECT_TRUE(near(s.GetPixel(5, 5), SwapRedBlue(c[0]))) << upsideDown << std::hex << " " << s.GetPixel(5, 5);
    EXPECT_TRUE(near(s.GetPixel(34, 5), SwapRedBlue(c[1]))) << upsideDown;
    EXPECT_TRUE(near(s.GetPixel(34, 34), SwapRedBlue(c[2]))) << upsideDown;
    EXPECT_TRUE(near(s.GetPixel(5, 34), SwapRedBlue(c[3]))) << upsideDown;
  }
}

TEST(RectPath, TintAndIgnoredColours) {
  TEmuSurface tex;
  MakeSheet(tex, 4, 4, 0, 0);
  tex.ScanLine(0)[0] = 0x80FF4020u;  // alpha 128
  TEmuSurface s;
  s.SetSize(4, 4);
  s.Clear(0xFF000000u);
  // Without dfDiffuse the colours do nothing.
  s.DrawTexQuad(tex, RectQuad(0, 0, 4, 4), Color4(0x12345678u), FullPattern, dfCopy);
  EXPECT_EQ(s.GetPixel(0, 0), 0x80FF4020u);
  s.Clear(0xFF000000u);
  s.DrawTexQuad(tex, RectQuad(0, 0, 4, 4), Color4(0xFFFFFFFFu), FullPattern, kFlagsTintedBlend);
  // A white tint is (b * 255) >> 8; then the texel weighs by its own alpha, 127.
  const std::uint32_t b = (0x20 * 255) >> 8, g = (0x40 * 255) >> 8, r = (0xFF * 255) >> 8, a = (0x80 * 255) >> 8;
  // Over black only the weighted texel is left: blue 31 * 127 >> 8 = 15, green 31, red 126. The
  // alpha byte of the result is 0.
  EXPECT_EQ(s.GetPixel(0, 0), ((b * a) >> 8) | ((g * a) >> 8) << 8 | ((r * a) >> 8) << 16);
}

}  // namespace
