#include "raster/EmuTexRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QuadFixtures.h"
#include "raster/EmuCore.h"

namespace {

constexpr std::uint16_t kColorCopy = dfCopy;  // DrawColorQuad adds the rest

TEST(RoundQuad, TiesToEvenAndLimits) {
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  const TQuad Q{{Point2(0.5f, 1.5f), Point2(2.5f, -0.5f), Point2(-1.5f, 1e9f), Point2(-1e30f, Nan)}};
  const TIntQuad R = RoundQuad(Q);
  const TPoint Expect[4] = {{0, 2}, {2, 0}, {-2, kMaxCornerCoord}, {-kMaxCornerCoord, -kMaxCornerCoord}};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(R.Corners[I], Expect[I]) << I;
}

struct TPatternCase {
  TPatternRect Pattern;
  TRect Area;
};

TEST(PatternSourceRect, CellsClampOffsetsAndFlips) {
  TEmuSurface Sheet;
  MakeSheet(Sheet, 128, 128, 16, 16);
  auto Pr = [](int P, int X = 0, int Y = 0, int W = 0, int H = 0, bool FlipV = false, bool FlipH = false) {
    TPatternRect R = PatternRect(P);
    R.X = X, R.Y = Y, R.Width = W, R.Height = H, R.FlipVertical = FlipV, R.FlipHorizontal = FlipH;
    return R;
  };
  const TPatternCase Cases[] = {
      {Pr(17), {16, 32, 32, 48}},
      {Pr(-3), {0, 0, 16, 16}},
      {Pr(1000), {112, 112, 128, 128}},
      {Pr(9, 2, 3, 5, -1), {18, 19, 23, 35}},
      {Pr(1, 0, 0, 0, 0, false, true), {32, 0, 16, 16}},
      {Pr(8, 0, 0, 4, 6, true, false), {0, 22, 4, 16}},
  };
  for (const TPatternCase& C : Cases) EXPECT_EQ(PatternSourceRect(Sheet, C.Pattern), C.Area) << C.Pattern.Pattern;

  TEmuSurface Plain;
  MakeSheet(Plain, 30, 20, 0, 0);
  EXPECT_EQ(PatternSourceRect(Plain, Pr(5, 3, 3, 2, 2, true, true)), (TRect{0, 0, 30, 20}));
  TEmuSurface TooSmall;
  MakeSheet(TooSmall, 8, 8, 16, 4);
  EXPECT_EQ(PatternSourceRect(TooSmall, Pr(0)), (TRect{0, 0, 8, 8}));
}

struct TInclusiveCase {
  TIntQuad In, Out;
};

TEST(MakeRectInclusive, LowersRightAndBottomCorners) {
  const TInclusiveCase Cases[] = {
      {{{{1, 2}, {5, 2}, {5, 9}, {1, 9}}}, {{{1, 2}, {4, 2}, {4, 8}, {1, 8}}}},
      // Mirrored: the larger X is at corners 0 and 3.
      {{{{5, 9}, {1, 9}, {1, 2}, {5, 2}}}, {{{4, 8}, {1, 8}, {1, 2}, {4, 2}}}},
      // No width and no height: corners 0 and 1 go down.
      {{{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}, {{{2, 2}, {2, 2}, {3, 3}, {3, 3}}}},
  };
  for (const TInclusiveCase& C : Cases) {
    TIntQuad Q = C.In;
    ASSERT_TRUE(IsAxisRect(Q));
    MakeRectInclusive(Q);
    for (int I = 0; I < 4; ++I) EXPECT_EQ(Q.Corners[I], C.Out.Corners[I]) << I;
  }
  EXPECT_FALSE(IsAxisRect(TIntQuad{{{5, 2}, {5, 9}, {1, 9}, {1, 2}}}));
}

TEST(RectPath, FullSurfaceColourRows) {
  TEmuSurface S;
  S.SetSize(160, 100);
  S.DrawColorQuad(RectQuad(0, 0, 160, 100), Color4(0xFFFFFFFFu), kColorCopy);
  // Row colours mix two equal corners: exact at the ends, one lower between
  // (row 1: weight 2, 2 + 252).
  for (int X = 0; X < 160; ++X) {
    ASSERT_EQ(S.GetPixel(X, 0), 0xFFFFFFFFu) << X;
    ASSERT_EQ(S.GetPixel(X, 1), 0xFEFEFEFEu) << X;
    ASSERT_EQ(S.GetPixel(X, 99), 0xFFFFFFFFu) << X;
  }
  const std::uint32_t C = 0xFF000000u | 0x10u | 0x80u << 16;  // interface red 0x10, blue 0x80
  S.DrawColorQuad(RectQuad(0, 0, 160, 100), Color4(C), kColorCopy);
  EXPECT_EQ(S.GetPixel(0, 0), SwapRedBlue(C));
  EXPECT_EQ(S.GetPixel(159, 99), SwapRedBlue(C));
}

TEST(RectPath, SmallAndDegenerateSizes) {
  struct TCase {
    TQuad Quad;
    int Drawn;
    TRect Bounds;
  } Cases[] = {
      {RectQuad(10, 10, 1, 20), 0, {}},
      {RectQuad(10, 10, 2, 2), 4, {10, 10, 12, 12}},
      {RectQuad(10, 10, 5, 0), 10, {10, 9, 15, 11}},
      {RectQuad(12, 12, -2, -2), 4, {10, 10, 12, 12}},
  };
  for (const TCase& C : Cases) {
    TEmuSurface S;
    S.SetSize(30, 40);
    S.DrawColorQuad(C.Quad, Color4(0xFFFFFFFFu), kColorCopy);
    TRect B;
    EXPECT_EQ(CountDrawn(S, 0, &B), C.Drawn);
    if (C.Drawn) {
      EXPECT_EQ(B, C.Bounds);
    }
  }
}

TEST(RectPath, TextureCellsFlipsAndClipping) {
  TEmuSurface Sheet;
  MakeSheet(Sheet, 128, 128, 16, 16);
  TEmuSurface S;
  S.SetSize(40, 30);
  S.DrawTexQuad(Sheet, RectQuad(5, 5, 16, 16), Color4(0), PatternRect(17), dfCopy);
  EXPECT_EQ(S.GetPixel(5, 5), Texel(16, 32));
  EXPECT_EQ(S.GetPixel(20, 5), Texel(31, 32));
  EXPECT_EQ(S.GetPixel(7, 20), Texel(18, 47));
  EXPECT_EQ(CountDrawn(S, 0), 256);

  TPatternRect Flip = PatternRect(17);
  Flip.FlipHorizontal = true;
  S.DrawTexQuad(Sheet, RectQuad(5, 5, 16, 16), Color4(0), Flip, dfCopy);
  EXPECT_EQ(S.GetPixel(5, 5), Texel(31, 32));
  EXPECT_EQ(S.GetPixel(20, 6), Texel(16, 33));

  // Upside down: the texture turns over.
  S.DrawTexQuad(Sheet, RectQuad(5, 21, 16, -16), Color4(0), PatternRect(17), dfCopy);
  EXPECT_EQ(S.GetPixel(5, 5), Texel(16, 47));
  EXPECT_EQ(S.GetPixel(5, 20), Texel(16, 32));

  // Larger than the surface on every side, one texel per pixel.
  TEmuSurface Big;
  MakeSheet(Big, 60, 40, 0, 0);
  S.Clear(0);
  S.DrawTexQuad(Big, RectQuad(-10, -5, 60, 40), Color4(0), FullPattern, dfCopy);
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 40; ++X) ASSERT_EQ(S.GetPixel(X, Y), Texel(X + 10, Y + 5)) << X << "," << Y;
}

TEST(RectPath, LeftClipStartsInsideTheTexture) {
  TEmuSurface Tex;
  MakeSheet(Tex, 40, 2, 0, 0);
  TEmuSurface S;
  S.SetSize(50, 4);
  S.DrawTexQuad(Tex, RectQuad(-10, 1, 40, 2), Color4(0), FullPattern, dfCopy);
  TRect B;
  EXPECT_EQ(CountDrawn(S, 0, &B), 60);
  EXPECT_EQ(B, (TRect{0, 1, 30, 3}));
  EXPECT_EQ(S.GetPixel(0, 1), Texel(10, 0));
  EXPECT_EQ(S.GetPixel(29, 2), Texel(39, 1));
}

// Corner colours sit at their corners whatever the drawing orientation.
TEST(RectPath, CornerColoursStayOnTheirSides) {
  const std::uint32_t C[4] = {0xFF0000F0u, 0xFF00F000u, 0xFFF00000u, 0xFFF0F0F0u};
  auto Near = [](std::uint32_t A, std::uint32_t B) {
    for (int I = 0; I < 32; I += 8)
      if (std::abs(int((A >> I) & 0xFF) - int((B >> I) & 0xFF)) > 12) return false;
    return true;
  };
  for (bool UpsideDown : {false, true}) {
    TEmuSurface S;
    S.SetSize(40, 40);
    const TQuad Q = UpsideDown ? RectQuad(5, 35, 30, -30) : RectQuad(5, 5, 30, 30);
    S.DrawColorQuad(Q, Color4(C[0], C[1], C[2], C[3]), kColorCopy);
    EXPECT_TRUE(Near(S.GetPixel(5, 5), SwapRedBlue(C[0]))) << UpsideDown << std::hex << " " << S.GetPixel(5, 5);
    EXPECT_TRUE(Near(S.GetPixel(34, 5), SwapRedBlue(C[1]))) << UpsideDown;
    EXPECT_TRUE(Near(S.GetPixel(34, 34), SwapRedBlue(C[2]))) << UpsideDown;
    EXPECT_TRUE(Near(S.GetPixel(5, 34), SwapRedBlue(C[3]))) << UpsideDown;
  }
}

TEST(RectPath, TintAndIgnoredColours) {
  TEmuSurface Tex;
  MakeSheet(Tex, 4, 4, 0, 0);
  Tex.ScanLine(0)[0] = 0x80FF4020u;  // alpha 128
  TEmuSurface S;
  S.SetSize(4, 4);
  S.Clear(0xFF000000u);
  // Without dfDiffuse the colours do nothing.
  S.DrawTexQuad(Tex, RectQuad(0, 0, 4, 4), Color4(0x12345678u), FullPattern, dfCopy);
  EXPECT_EQ(S.GetPixel(0, 0), 0x80FF4020u);
  S.Clear(0xFF000000u);
  S.DrawTexQuad(Tex, RectQuad(0, 0, 4, 4), Color4(0xFFFFFFFFu), FullPattern, kFlagsTintedBlend);
  // A white tint is (b * 255) >> 8; then the texel weighs by its own alpha, 127.
  const std::uint32_t B = (0x20 * 255) >> 8, G = (0x40 * 255) >> 8, R = (0xFF * 255) >> 8, A = (0x80 * 255) >> 8;
  EXPECT_EQ(S.GetPixel(0, 0), ((B * A) >> 8) | ((G * A) >> 8) << 8 | ((R * A) >> 8) << 16);
}

}  // namespace
