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
  const TEdgeEnd A{0, 0, 10, 20, 0xFF000000u}, B{10, 4, 14, 0, 0xFFFFFFFFu};
  for (bool Upward : {false, true}) {
    EdgeTable.assign(5, TEdgeRow{});
    if (Upward) WalkEdge(B, A, 0);
    else WalkEdge(A, B, 0);
    const int Xs[5] = {0, 2, 4, 6, 8};
    for (int R = 0; R < 5; ++R) {
      EXPECT_EQ(EdgeTable[R].Left, Xs[R]) << R;
      EXPECT_EQ(EdgeTable[R].Right, Xs[R]) << R;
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
  WalkEdge(A, B, 2);
  WalkEdge({-5, 3, 0, 0, 0}, {50, 3, 0, 0, 0}, 2);
  EXPECT_EQ(EdgeTable[0].Left, 4);
  EXPECT_EQ(EdgeTable[1].Right, 6);
  EXPECT_EQ(EdgeTable[1].Left, 6);
}

TEST(GeneralPath, CoversOneMoreColumnAndRow) {
  TEmuSurface S;
  S.SetSize(200, 150);
  TRect Bounds;
  S.DrawColorQuad(RectQuad(10, 20, 160, 100), Color4(0xFFFFFFFFu), dfCopy);
  EXPECT_EQ(CountDrawn(S, 0, &Bounds), 160 * 100);
  EXPECT_EQ(Bounds, (TRect{10, 20, 170, 120}));
  S.Clear(0);
  S.DrawColorQuad(RotatedRect(10, 20, 160, 100), Color4(0xFFFFFFFFu), dfCopy);
  EXPECT_EQ(CountDrawn(S, 0, &Bounds), 161 * 101);
  EXPECT_EQ(Bounds, (TRect{10, 20, 171, 121}));
}

TEST(GeneralPath, FlatAndOffSurfaceQuadsDrawNothing) {
  TEmuSurface S;
  S.SetSize(40, 30);
  S.DrawColorQuad(TQuad{{Point2(0.f, 5.f), Point2(10.f, 5.f), Point2(20.f, 5.f), Point2(5.f, 5.f)}},
                  Color4(0xFFFFFFFFu), dfCopy);
  EXPECT_EQ(CountDrawn(S, 0), 0);

  S.DrawColorQuad(RotatedRect(3, 4, 5, 6), Color4(0xFFFFFFFFu), dfCopy);
  const std::vector<TEdgeRow> Before = EdgeTable;
  S.Clear(0);
  for (const TQuad& Q : {RotatedRect(0, -50, 30, 49), RotatedRect(0, 30, 30, 40)}) {
    S.DrawColorQuad(Q, Color4(0xFFFFFFFFu), dfCopy);
    ASSERT_EQ(EdgeTable.size(), Before.size());
    for (std::size_t I = 0; I < Before.size(); ++I) EXPECT_EQ(EdgeTable[I].Left, Before[I].Left);
  }
  EXPECT_EQ(CountDrawn(S, 0), 0);
}

// Texture corners follow corner order: here corner 0 is the top right.
TEST(GeneralPath, TextureFollowsCornerOrder) {
  TEmuSurface Tex, S;
  MakeSheet(Tex, 16, 16, 0, 0);
  S.SetSize(40, 40);
  S.DrawTexQuad(Tex, RotatedRect(10, 10, 15, 15), Color4(0), FullPattern, dfCopy);
  EXPECT_EQ(S.GetPixel(25, 10), Texel(0, 0));  // corner 0 shows (left, top)
  // Corner 1 shows (right, top), corner 3 (left, bottom), corner 2 (right,
  // bottom); the steps stop short of the far ends.
  EXPECT_GE(S.GetPixel(25, 25) & 0xFF, 13u);
  EXPECT_EQ(S.GetPixel(25, 25) >> 8 & 0xFF, 0u);
  EXPECT_EQ(S.GetPixel(10, 10) & 0xFF, 0u);
  EXPECT_GE(S.GetPixel(10, 10) >> 8 & 0xFF, 13u);
  EXPECT_GE(S.GetPixel(10, 25) & 0xFF, 12u);
  EXPECT_GE(S.GetPixel(10, 25) >> 8 & 0xFF, 12u);
}

// Clipping must cut a drawing, not change it: compare a clipped drawing with
// the same quad drawn whole on a larger surface.
TEST(GeneralPath, ClippingOnAllSidesKeepsTheTexture) {
  TEmuSurface Tex;
  MakeSheet(Tex, 64, 48, 0, 0);
  const float kOff = 30;
  const TQuad Quads[] = {
      {{Point2(-12.f, -7.f), Point2(45.f, -2.f), Point2(50.f, 37.f), Point2(-5.f, 33.f)}},
      {{Point2(20.f, -20.f), Point2(60.f, 15.f), Point2(20.f, 50.f), Point2(-20.f, 15.f)}},
  };
  for (const TQuad& Q : Quads) {
    TEmuSurface Small, Big;
    Small.SetSize(40, 30);
    Big.SetSize(100, 100);
    Small.DrawTexQuad(Tex, Q, Color4(0), FullPattern, dfCopy);
    TQuad Shifted = Q;
    for (TPoint2& P : Shifted.Corners) P = Point2(P.X + kOff, P.Y + kOff);
    Big.DrawTexQuad(Tex, Shifted, Color4(0), FullPattern, dfCopy);
    for (int Y = 0; Y < 30; ++Y)
      for (int X = 0; X < 40; ++X) ASSERT_EQ(Small.GetPixel(X, Y), Big.GetPixel(X + 30, Y + 30)) << X << "," << Y;
    // The whole drawing left the small surface on every side.
    TRect B;
    CountDrawn(Big, 0, &B);
    EXPECT_LT(B.Left, 30);
    EXPECT_LT(B.Top, 30);
    EXPECT_GT(B.Right, 70);
    EXPECT_GT(B.Bottom, 60);
  }
}

TEST(GeneralPath, CornerColoursInterpolate) {
  const std::uint32_t C[4] = {0xFF0000F0u, 0xFF00F000u, 0xFFF00000u, 0xFFF0F0F0u};
  TEmuSurface S;
  S.SetSize(60, 60);
  // A diamond: corners top, right, bottom, left.
  S.DrawColorQuad(TQuad{{Point2(30.f, 5.f), Point2(55.f, 30.f), Point2(30.f, 55.f), Point2(5.f, 30.f)}},
                  Color4(C[0], C[1], C[2], C[3]), dfCopy);
  // The top row is one pixel where both edges start with C0 exactly.
  EXPECT_EQ(S.GetPixel(30, 5), SwapRedBlue(C[0]));
  EXPECT_EQ(S.GetPixel(29, 5), 0u);
  auto Close = [](std::uint32_t A, std::uint32_t B, int Tol) {
    for (int I = 0; I < 32; I += 8)
      if (std::abs(int((A >> I) & 0xFF) - int((B >> I) & 0xFF)) > Tol) return false;
    return true;
  };
  EXPECT_TRUE(Close(S.GetPixel(53, 30), SwapRedBlue(C[1]), 40)) << std::hex << S.GetPixel(53, 30);
  EXPECT_TRUE(Close(S.GetPixel(30, 53), SwapRedBlue(C[2]), 40)) << std::hex << S.GetPixel(30, 53);
  EXPECT_TRUE(Close(S.GetPixel(6, 30), SwapRedBlue(C[3]), 40)) << std::hex << S.GetPixel(6, 30);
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
      const float X = RandomCoord(Rng), Y = RandomCoord(Rng), W = RandomCoord(Rng), H = RandomCoord(Rng);
      return (Rng() & 1) ? RotatedRect(X, Y, W, H) : RectQuad(X + W, Y + H, -W, -H);
    }
    case 2: {  // degenerate: points on a line or all one point
      const TPoint2 P = Point2(RandomCoord(Rng), RandomCoord(Rng)), D = Point2(RandomCoord(Rng), RandomCoord(Rng));
      const float T[4] = {0.f, 1.f, static_cast<float>(Rng() % 3), 0.5f};
      TQuad Q;
      for (int I = 0; I < 4; ++I)
        Q.Corners[I] = Point2(P.X + D.X * T[I] * static_cast<float>(Rng() & 1), P.Y + D.Y * T[I]);
      return Q;
    }
    default: {
      TQuad Q;
      for (TPoint2& C : Q.Corners) C = Point2(RandomCoord(Rng), RandomCoord(Rng));
      return Q;
    }
  }
}

TPatternRect RandomPattern(std::mt19937& Rng) {
  TPatternRect P = PatternRect(static_cast<int>(Rng() % 120) - 10);
  P.Width = static_cast<int>(Rng() % 19) - 2;
  P.Height = static_cast<int>(Rng() % 19) - 2;
  P.FlipHorizontal = Rng() & 1;
  P.FlipVertical = Rng() & 1;
  return P;
}

TEST(QuadGuard, RandomQuadsStayInsideTheClip) {
  constexpr int kW = 37, kH = 23, kGuard = 9;
  constexpr std::uint32_t kMarker = 0xDEADBEEFu;
  const TRect Clip{kGuard, kGuard, kGuard + kW, kGuard + kH};
  TEmuSurface Sheet;
  MakeSheet(Sheet, 128, 96, 16, 16);
  TEmuSurface Guarded, Exact;
  Guarded.SetSize(kW + 2 * kGuard, kH + 2 * kGuard);
  Exact.SetSize(kW, kH);
  std::mt19937 Rng(7);
  for (int N = 0; N < 40000; ++N) {
    const TQuad Q = RandomQuad(Rng);
    const auto Next = [&Rng] { return static_cast<std::uint32_t>(Rng()); };
    const TColor4 Colors = Color4(Next(), Next(), Next(), Next());
    const auto Flags = static_cast<std::uint16_t>(Rng());
    const bool Textured = Rng() & 1;
    Guarded.Clear(kMarker);
    TRect Area = Textured ? PatternSourceRect(Sheet, RandomPattern(Rng)) : TRect{};
    // Keep the texture area inside the sheet: the caller's promise.
    if (Textured &&
        (std::max(Area.Left, Area.Right) > Sheet.Width() || std::max(Area.Top, Area.Bottom) > Sheet.Height()))
      Area = TRect{0, 0, 16, 16};
    DrawQuadInt(Guarded, Textured ? &Sheet : nullptr, RoundQuad(Q), Colors, Clip, Area,
                Textured ? Flags : static_cast<std::uint16_t>(Flags | dfNoTexture | dfDiffuse));
    for (int Y = 0; Y < Guarded.Height(); ++Y)
      for (int X = 0; X < Guarded.Width(); ++X) {
        const bool Inside = X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom;
        if (!Inside) {
          ASSERT_EQ(Guarded.GetPixel(X, Y), SwapRedBlue(kMarker)) << "quad " << N << " at " << X << "," << Y;
        }
      }
    // The public operations on a surface of exactly the clip's size.
    if (Textured) Exact.DrawTexQuad(Sheet, Q, Colors, FullPattern, Flags);
    else Exact.DrawColorQuad(Q, Colors, Flags);
  }
}

}  // namespace
