#include "raster/EmuTexMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "QuadFixtures.h"
#include "raster/EmuCore.h"

namespace {

// Corners top right, bottom right, bottom left, top left: a rectangle the
// rectangle test does not recognise.
TQuad RotatedRect(float X, float Y, float W, float H) {
  return TQuad{{Point2(X + W, Y), Point2(X + W, Y + H), Point2(X, Y + H), Point2(X, Y)}};
}

TEST(WalkEdge, StepsStopShortOfTheEnd) {
  const TEdgeEnd a{0, 0, 10, 20, 0xFF000000u}, b{10, 4, 14, 0, 0xFFFFFFFFu};
  for (bool upward : {false, true}) {
    EdgeTable.assign(5, TEdgeRow{});
    if (upward) WalkEdge(b, a, 0);
    else WalkEdge(a, b, 0);
    const int xs[5] = {0, 2, 4, 6, 8};
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(EdgeTable[r].Left, xs[r]) << r;
      EXPECT_EQ(EdgeTable[r].Right, xs[r]) << r;
    }
    EXPECT_EQ(EdgeTable[0].ColorLeft, 0xFF000000u);
    EXPECT_EQ(EdgeTable[4].ColorRight, LerpColor(0xFFFFFFFFu, 0xFF000000u, 4 * (0xFF00 / 5) >> 8));
    // U 10 -> 14 in 5 steps of 0.8, V 20 -> 0 in steps of -4; whole texels.
    EXPECT_EQ(EdgeTable[2].ULeft, 11);
    EXPECT_EQ(EdgeTable[2].VLeft, 12);
    EXPECT_EQ(EdgeTable[4].URight, 13);
    EXPECT_EQ(EdgeTable[4].VRight, 4);
  }
  // Only rows inside the table count; a horizontal edge adds nothing.
  EdgeTable.assign(2, TEdgeRow{});
  WalkEdge(a, b, 2);
  WalkEdge({-5, 3, 0, 0, 0}, {50, 3, 0, 0, 0}, 2);
  EXPECT_EQ(EdgeTable[0].Left, 4);
  EXPECT_EQ(EdgeTable[1].Right, 6);
  EXPECT_EQ(EdgeTable[1].Left, 6);
}

TEST(GeneralPath, CoversOneMoreColumnAndRow) {
  TEmuSurface s;
  s.SetSize(200, 150);
  TRect bounds;
  s.DrawColorQuad(RectQuad(10, 20, 160, 100), Color4(0xFFFFFFFFu), dfCopy);
  EXPECT_EQ(CountDrawn(s, 0, &bounds), 160 * 100);
  EXPECT_EQ(bounds, (TRect{10, 20, 170, 120}));
  s.Clear(0);
  s.DrawColorQuad(RotatedRect(10, 20, 160, 100), Color4(0xFFFFFFFFu), dfCopy);
  EXPECT_EQ(CountDrawn(s, 0, &bounds), 161 * 101);
  EXPECT_EQ(bounds, (TRect{10, 20, 171, 121}));
}

TEST(GeneralPath, FlatAndOffSurfaceQuadsDrawNothing) {
  TEmuSurface s;
  s.SetSize(40, 30);
  s.DrawColorQuad(TQuad{{Point2(0.f, 5.f), Point2(10.f, 5.f), Point2(20.f, 5.f), Point2(5.f, 5.f)}},
                  Color4(0xFFFFFFFFu), dfCopy);
  EXPECT_EQ(CountDrawn(s, 0), 0);

  s.DrawColorQuad(RotatedRect(3, 4, 5, 6), Color4(0xFFFFFFFFu), dfCopy);
  const std::vector<TEdgeRow> before = EdgeTable;
  s.Clear(0);
  for (const TQuad& q : {RotatedRect(0, -50, 30, 49), RotatedRect(0, 30, 30, 40)}) {
    s.DrawColorQuad(q, Color4(0xFFFFFFFFu), dfCopy);
    ASSERT_EQ(EdgeTable.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(EdgeTable[i].Left, before[i].Left);
  }
  EXPECT_EQ(CountDrawn(s, 0), 0);
}

// Texture corners follow corner order: here corner 0 is the top right.
TEST(GeneralPath, TextureFollowsCornerOrder) {
  TEmuSurface tex, s;
  MakeSheet(tex, 16, 16, 0, 0);
  s.SetSize(40, 40);
  s.DrawTexQuad(tex, RotatedRect(10, 10, 15, 15), Color4(0), FullPattern, dfCopy);
  EXPECT_EQ(s.GetPixel(25, 10), Texel(0, 0));  // corner 0 shows (left, top)
  // Corner 1 shows (right, top), corner 3 (left, bottom), corner 2 (right,
  // bottom); the steps stop short of the far ends.
  EXPECT_GE(s.GetPixel(25, 25) & 0xFF, 13u);
  EXPECT_EQ(s.GetPixel(25, 25) >> 8 & 0xFF, 0u);
  EXPECT_EQ(s.GetPixel(10, 10) & 0xFF, 0u);
  EXPECT_GE(s.GetPixel(10, 10) >> 8 & 0xFF, 13u);
  EXPECT_GE(s.GetPixel(10, 25) & 0xFF, 12u);
  EXPECT_GE(s.GetPixel(10, 25) >> 8 & 0xFF, 12u);
}

// Clipping must cut a drawing, not change it: compare a clipped drawing with
// the same quad drawn whole on a larger surface.
TEST(GeneralPath, ClippingOnAllSidesKeepsTheTexture) {
  TEmuSurface tex;
  MakeSheet(tex, 64, 48, 0, 0);
  const float kOff = 30;
  const TQuad quads[] = {
      {{Point2(-12.f, -7.f), Point2(45.f, -2.f), Point2(50.f, 37.f), Point2(-5.f, 33.f)}},
      {{Point2(20.f, -20.f), Point2(60.f, 15.f), Point2(20.f, 50.f), Point2(-20.f, 15.f)}},
  };
  for (const TQuad& q : quads) {
    TEmuSurface small, big;
    small.SetSize(40, 30);
    big.SetSize(100, 100);
    small.DrawTexQuad(tex, q, Color4(0), FullPattern, dfCopy);
    TQuad shifted = q;
    for (TPoint2& p : shifted.Corners) p = Point2(p.X + kOff, p.Y + kOff);
    big.DrawTexQuad(tex, shifted, Color4(0), FullPattern, dfCopy);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(small.GetPixel(x, y), big.GetPixel(x + 30, y + 30)) << x << "," << y;
    // The whole drawing left the small surface on every side.
    TRect b;
    CountDrawn(big, 0, &b);
    EXPECT_LT(b.Left, 30);
    EXPECT_LT(b.Top, 30);
    EXPECT_GT(b.Right, 70);
    EXPECT_GT(b.Bottom, 60);
  }
}

TEST(GeneralPath, CornerColoursInterpolate) {
  const std::uint32_t c[4] = {0xFF0000F0u, 0xFF00F000u, 0xFFF00000u, 0xFFF0F0F0u};
  TEmuSurface s;
  s.SetSize(60, 60);
  // A diamond: corners top, right, bottom, left.
  s.DrawColorQuad(TQuad{{Point2(30.f, 5.f), Point2(55.f, 30.f), Point2(30.f, 55.f), Point2(5.f, 30.f)}},
                  Color4(c[0], c[1], c[2], c[3]), dfCopy);
  // The top row is one pixel where both edges start with C0 exactly.
  EXPECT_EQ(s.GetPixel(30, 5), SwapRedBlue(c[0]));
  EXPECT_EQ(s.GetPixel(29, 5), 0u);
  auto close = [](std::uint32_t A, std::uint32_t B, int Tol) {
    for (int i = 0; i < 32; i += 8)
      if (std::abs(int((A >> i) & 0xFF) - int((B >> i) & 0xFF)) > Tol) return false;
    return true;
  };
  EXPECT_TRUE(close(s.GetPixel(53, 30), SwapRedBlue(c[1]), 40)) << std::hex << s.GetPixel(53, 30);
  EXPECT_TRUE(close(s.GetPixel(30, 53), SwapRedBlue(c[2]), 40)) << std::hex << s.GetPixel(30, 53);
  EXPECT_TRUE(close(s.GetPixel(6, 30), SwapRedBlue(c[3]), 40)) << std::hex << s.GetPixel(6, 30);
}

// ---- No quad writes outside its clip rectangle ---------------------------

float RandomCoord(std::mt19937& Rng) {
  switch (Rng() % 8) {
    case 0:
      return std::uniform_real_distribution<float>(-1e9f, 1e9f)(Rng);
    case 1:
      return std::uniform_real_distribution<float>(-40000.f, 40000.f)(Rng);
    case 2:
      return (Rng() & 1) ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    case 3:
      return static_cast<float>(static_cast<int>(Rng() % 7) - 3);
    default:
      return std::uniform_real_distribution<float>(-60.f, 120.f)(Rng);
  }
}

TQuad RandomQuad(std::mt19937& Rng) {
  switch (Rng() % 4) {
    case 0:
      return RectQuad(RandomCoord(Rng), RandomCoord(Rng), RandomCoord(Rng), RandomCoord(Rng));
    case 1: {  // inverted or rotated rectangles
      const float x = RandomCoord(Rng), y = RandomCoord(Rng), w = RandomCoord(Rng), h = RandomCoord(Rng);
      return (Rng() & 1) ? RotatedRect(x, y, w, h) : RectQuad(x + w, y + h, -w, -h);
    }
    case 2: {  // degenerate: points on a line or all one point
      const TPoint2 p = Point2(RandomCoord(Rng), RandomCoord(Rng)), d = Point2(RandomCoord(Rng), RandomCoord(Rng));
      const float t[4] = {0.f, 1.f, static_cast<float>(Rng() % 3), 0.5f};
      TQuad q;
      for (int i = 0; i < 4; ++i)
        q.Corners[i] = Point2(p.X + d.X * t[i] * static_cast<float>(Rng() & 1), p.Y + d.Y * t[i]);
      return q;
    }
    default: {
      TQuad q;
      for (TPoint2& c : q.Corners) c = Point2(RandomCoord(Rng), RandomCoord(Rng));
      return q;
    }
  }
}

TPatternRect RandomPattern(std::mt19937& Rng) {
  TPatternRect p = PatternRect(static_cast<int>(Rng() % 120) - 10);
  p.Width = static_cast<int>(Rng() % 19) - 2;
  p.Height = static_cast<int>(Rng() % 19) - 2;
  p.FlipHorizontal = Rng() & 1;
  p.FlipVertical = Rng() & 1;
  return p;
}

TEST(QuadGuard, RandomQuadsStayInsideTheClip) {
  constexpr int kW = 37, kH = 23, kGuard = 9;
  constexpr std::uint32_t kMarker = 0xDEADBEEFu;
  const TRect clip{kGuard, kGuard, kGuard + kW, kGuard + kH};
  TEmuSurface sheet;
  MakeSheet(sheet, 128, 96, 16, 16);
  TEmuSurface guarded, exact;
  guarded.SetSize(kW + 2 * kGuard, kH + 2 * kGuard);
  exact.SetSize(kW, kH);
  std::mt19937 rng(7);
  for (int n = 0; n < 40000; ++n) {
    const TQuad q = RandomQuad(rng);
    const auto next = [&rng] { return static_cast<std::uint32_t>(rng()); };
    const TColor4 colors = Color4(next(), next(), next(), next());
    const auto flags = static_cast<std::uint16_t>(rng());
    const bool textured = rng() & 1;
    guarded.Clear(kMarker);
    TRect area = textured ? PatternSourceRect(sheet, RandomPattern(rng)) : TRect{};
    // Keep the texture area inside the sheet: the caller's promise.
    if (textured &&
        (std::max(area.Left, area.Right) > sheet.Width() || std::max(area.Top, area.Bottom) > sheet.Height()))
      area = TRect{0, 0, 16, 16};
    DrawQuadInt(guarded, textured ? &sheet : nullptr, RoundQuad(q), colors, clip, area,
                textured ? flags : static_cast<std::uint16_t>(flags | dfNoTexture | dfDiffuse));
    for (int y = 0; y < guarded.Height(); ++y)
      for (int x = 0; x < guarded.Width(); ++x) {
        const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
        if (!inside) {
          ASSERT_EQ(guarded.GetPixel(x, y), SwapRedBlue(kMarker)) << "quad " << n << " at " << x << "," << y;
        }
      }
    // The public operations on a surface of exactly the clip's size.
    if (textured) exact.DrawTexQuad(sheet, q, colors, FullPattern, flags);
    else exact.DrawColorQuad(q, colors, flags);
  }
}

}  // namespace
