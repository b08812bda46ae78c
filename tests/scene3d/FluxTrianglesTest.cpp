#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "StraightForms.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxTriangles.h"
#include "support/SimdPaths.h"

namespace {

constexpr std::uint32_t kOpaqueMask = 0xFF000000u;

struct Tri {
  TVector3 P[3];
  std::uint32_t C[3];
};

class FluxTriangles : public ::testing::Test {
protected:
  void SetUp() override { Canvas.SetSize(160, 100); }
  void Target(const TRect& Clip) { SetTriangleTarget(Canvas.Bits(), Canvas.Pitch(), Clip); }
  void Draw(const Tri& T) { DrawShadedTriangle(T.P[0], T.C[0], T.P[1], T.C[1], T.P[2], T.C[2]); }
  int Written() const {
    int N = 0;
    for (int Y = 0; Y < Canvas.Height(); ++Y)
      for (int X = 0; X < Canvas.Width(); ++X) N += Canvas.GetPixel(X, Y) != 0;
    return N;
  }
  TEmuSurface Canvas;
};

class FluxTrianglesOnPath : public TOnEachPath<FluxTriangles> {};
INSTANTIATE_TEST_SUITE_P(BothPaths, FluxTrianglesOnPath, ::testing::ValuesIn(kBothPaths), SimdPathName);

Tri Flat(TVector3 A, TVector3 B, TVector3 C, std::uint32_t Color) { return Tri{{A, B, C}, {Color, Color, Color}}; }

TEST_F(FluxTriangles, FillsTopAndLeftEdgesButNotTheOthers) {
  // Counter-clockwise on screen: left edge x = 10 and top edge y = 10 are
  // filled, the hypotenuse is not.
  Target({0, 0, 160, 100});
  Draw(Flat({10, 10, 0}, {10, 30, 0}, {40, 10, 0}, 0x00123456));
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X) {
      const bool Inside = X >= 10 && Y >= 10 && 20 * (X - 10) + 30 * (Y - 10) < 600;
      ASSERT_EQ(Canvas.GetPixel(X, Y), Inside ? 0xFF123456u : 0u) << X << "," << Y;
    }
}

TEST_F(FluxTriangles, ClockwiseTrianglesAreNotFilled) {
  Target({0, 0, 160, 100});
  Draw(Flat({10, 10, 0}, {40, 10, 0}, {10, 30, 0}, 0x00FFFFFF));
  // Big enough to hold the whole canvas, so a wrong winding test would fill all of it.
  Draw(Flat({-500, -500, 0}, {900, -500, 0}, {-500, 900, 0}, 0x00FFFFFF));
  EXPECT_EQ(Written(), 0);
}

TEST_F(FluxTriangles, ClipsOnAllSides) {
  const TRect Clip{10, 5, 30, 25};
  struct Case {
    const char* Name;
    Tri T;
    int Expected;  // pixels written; -1: some, all inside the clip
  } Cases[] = {
      {"left", Flat({-20, 0, 0}, {-20, 40, 0}, {9.5f, 0, 0}, 1), 0},
      {"right", Flat({30, 0, 0}, {30, 40, 0}, {60, 0, 0}, 1), 0},
      {"above", Flat({0, -20, 0}, {0, 4.9f, 0}, {60, -20, 0}, 1), 0},
      {"below", Flat({0, 25, 0}, {0, 60, 0}, {60, 25, 0}, 1), 0},
      {"covers", Flat({-300, -300, 0}, {-300, 900, 0}, {900, -300, 0}, 1), 20 * 20},
      {"corner", Flat({0, 10, 0}, {0, 60, 0}, {40, 60, 0}, 1), -1},
  };
  for (const Case& C : Cases) {
    Canvas.Clear(0);
    Target(Clip);
    Draw(C.T);
    int Outside = 0;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 160; ++X)
        if (Canvas.GetPixel(X, Y) != 0 && (X < 10 || X >= 30 || Y < 5 || Y >= 25)) ++Outside;
    EXPECT_EQ(Outside, 0) << C.Name;
    if (C.Expected >= 0) EXPECT_EQ(Written(), C.Expected) << C.Name;
    else EXPECT_GT(Written(), 0) << C.Name;
  }
}

TEST_F(FluxTriangles, CoveringTriangleWritesExactlyTheTarget) {
  TEmuSurface Big;
  Big.SetSize(170, 110);
  SetTriangleTarget(Big.Bits(), Big.Pitch(), {0, 0, 160, 100});
  Draw(Flat({-1000, -1000, 0}, {-1000, 3000, 0}, {3000, -1000, 0}, 0x00ABCDEF));
  for (int Y = 0; Y < 110; ++Y)
    for (int X = 0; X < 170; ++X) ASSERT_EQ(Big.GetPixel(X, Y), X < 160 && Y < 100 ? 0xFFABCDEFu : 0u) << X << "," << Y;
}

void ExpectChannelsWithinVertices(const TEmuSurface& S, const Tri& T) {
  for (int Shift : {0, 8, 16}) {
    std::uint32_t Lo = 255, Hi = 0;
    for (std::uint32_t C : T.C) {
      Lo = std::min(Lo, (C >> Shift) & 0xFF);
      Hi = std::max(Hi, (C >> Shift) & 0xFF);
    }
    for (int Y = 0; Y < S.Height(); ++Y)
      for (int X = 0; X < S.Width(); ++X) {
        const std::uint32_t P = S.GetPixel(X, Y);
        if (P == 0) continue;
        ASSERT_EQ(P & kOpaqueMask, kOpaqueMask);
        ASSERT_GE((P >> Shift) & 0xFF, Lo) << X << "," << Y << " shift " << Shift;
        ASSERT_LE((P >> Shift) & 0xFF, Hi) << X << "," << Y << " shift " << Shift;
      }
  }
}

TEST_P(FluxTrianglesOnPath, ShadingInterpolatesAndStaysWithinTheVertexColours) {
  Target({0, 0, 160, 100});
  // Blue grows to the right, green downwards, red is constant.
  const Tri Ramp{{{0, 0, 0}, {0, 100, 0}, {160, 0, 0}}, {0x00400000, 0x0040FF00, 0x004000FF}};
  Draw(Ramp);
  ExpectChannelsWithinVertices(Canvas, Ramp);
  const std::uint32_t Left = Canvas.GetPixel(10, 10), Right = Canvas.GetPixel(100, 10), Low = Canvas.GetPixel(10, 60);
  EXPECT_LT(Left & 0xFF, Right & 0xFF);
  EXPECT_LT((Left >> 8) & 0xFF, (Low >> 8) & 0xFF);
  EXPECT_EQ((Left >> 16) & 0xFF, 0x40u);
  EXPECT_NEAR(static_cast<double>(Right & 0xFF), 100 * 255.0 / 160, 2);

  // Slivers sample far outside their area: the clamp keeps them in range.
  // The third and fourth have a colour gradient whose 8.8 quotient
  // overflows 32 bits, clamped as the plain form clamps it on either path;
  // the fourth covers pixels.
  const Tri Slivers[] = {
      {{{5, 50, 0}, {155, 50.7f, 0}, {5, 51.2f, 0}}, {0x00102030, 0x00F0E0D0, 0x00806040}},
      {{{1, 10, 0}, {158.03125f, 10 + 2.0f / 256, 0}, {79.125f, 10 + 1.0f / 256, 0}}, {0, 0x0000FF00, 0}},
      {{{1, 10, 0}, {79.125f, 10 + 1.0f / 256, 0}, {158.03125f, 10 + 2.0f / 256, 0}}, {0, 0x0000FF00, 0}},
      {{{1, 10 - 2.0f / 256, 0}, {150, 10 + 2.0f / 256, 0}, {38.125f, 10 - 1.0f / 256, 0}}, {0, 0, 0x000000FF}},
  };
  TEmuSurface Plain;
  Plain.SetSize(160, 100);
  for (const Tri& T : Slivers) {
    Canvas.Clear(0);
    Plain.Clear(0);
    Draw(T);
    straight::Triangle(Plain, {0, 0, 160, 100}, T.P, T.C);
    ExpectChannelsWithinVertices(Canvas, T);
    EXPECT_EQ(std::memcmp(Canvas.Bits(), Plain.Bits(), 160 * 100 * 4), 0);
  }
}

TEST_F(FluxTriangles, SharedEdgeLeavesNoGapAndOverlapsOnlyOnTheEdge) {
  // A convex quad A B C D split along A C; coordinates on the 1/256 grid.
  const TVector3 A{10.25f, 12.75f, 0}, B{20.5f, 70.125f, 0}, C{140.375f, 80.5f, 0}, D{120.0625f, 8.25f, 0};
  TEmuSurface First, Second;
  First.SetSize(160, 100);
  Second.SetSize(160, 100);
  SetTriangleTarget(First.Bits(), First.Pitch(), {0, 0, 160, 100});
  Draw(Flat(A, B, C, 0x00FFFFFF));
  SetTriangleTarget(Second.Bits(), Second.Pitch(), {0, 0, 160, 100});
  Draw(Flat(A, C, D, 0x00FFFFFF));

  // Edge function of P against the line U -> V in pixel units (twice the
  // signed area), and the distance of P from that line.
  const auto Edge = [](const TVector3& U, const TVector3& V, double X, double Y) {
    return (static_cast<double>(V.X) - U.X) * (Y - U.Y) - (static_cast<double>(V.Y) - U.Y) * (X - U.X);
  };
  const auto Distance = [&](const TVector3& U, const TVector3& V, double X, double Y) {
    return std::fabs(Edge(U, V, X, Y)) / std::hypot(static_cast<double>(V.X) - U.X, static_cast<double>(V.Y) - U.Y);
  };
  int Both = 0, Once = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X) {
      const int Writes = (First.GetPixel(X, Y) != 0) + (Second.GetPixel(X, Y) != 0);
      const bool DeepInside = Edge(A, B, X, Y) < 0 && Edge(B, C, X, Y) < 0 && Edge(C, D, X, Y) < 0 &&
                              Edge(D, A, X, Y) < 0 && Distance(A, B, X, Y) > 1 && Distance(B, C, X, Y) > 1 &&
                              Distance(C, D, X, Y) > 1 && Distance(D, A, X, Y) > 1;
      if (DeepInside) {
        ASSERT_GE(Writes, 1) << "gap at " << X << "," << Y;
      }
      if (Writes == 2) {
        ++Both;
        ASSERT_LE(std::fabs(Edge(A, C, X, Y)), 1.0 + 2.0 / 256) << X << "," << Y;
      }
      Once += Writes == 1;
    }
  EXPECT_GT(Once, 3000);
  EXPECT_LT(Both, 20);
}

TEST_F(FluxTriangles, NoTargetOrNaNCoordinatesDrawNothing) {
  SetTriangleTarget(nullptr, 0, {0, 0, 160, 100});
  Draw(Flat({-300, -300, 0}, {-300, 900, 0}, {900, -300, 0}, 1));
  Target({0, 0, 160, 100});
  Draw(Flat({-300, -300, 0}, {-300, NAN, 0}, {900, -300, 0}, 1));
  Draw(Flat({-3e12f, -3e12f, 0}, {-3e12f, 9e12f, 0}, {9e12f, -3e12f, 0}, 1));
  int Count = Written();
  EXPECT_GE(Count, 0);  // the huge one may or may not cover; it must not fault
  Canvas.Clear(0);
  Draw(Flat({-300, -300, 0}, {-300, NAN, 0}, {900, -300, 0}, 1));
  EXPECT_EQ(Written(), 0);
}

// Small on-screen triangles as the scenes draw them, big ones, slivers, ones
// far off the 1/256 grid, and coordinates so large that the edge values wrap;
// triangles on whole pixels, whose gradients are often whole numbers; and
// ones collinear to within the 1/256 grid, whose doubled area can come out
// zero while they still cover pixels.
TVector3 RandomPoint(std::mt19937& Rng, const TVector3& Near, int Kind) {
  std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
  const auto Around = [&](float Reach) { return TVector3{Near.X + Reach * Unit(Rng), Near.Y + Reach * Unit(Rng), 0}; };
  switch (Kind) {
    case 0:
      return Around(4);
    case 1:
      return Around(60);
    case 2:
      return TVector3{std::round(Near.X + 3 * Unit(Rng)), Near.Y + 0.01f * Unit(Rng), 0};
    case 3:
      return Around(2e4f);
    case 4:
      return Around(3e7f);
    default:
      return TVector3{std::round(Near.X + 40 * Unit(Rng)), std::round(Near.Y + 40 * Unit(Rng)), 0};
  }
}

struct RandomTriangle {
  TVector3 P[3];
  explicit RandomTriangle(std::mt19937& Rng, const TVector3& Near) {
    const int Kind = static_cast<int>(Rng() % 16) < 10 ? 0 : static_cast<int>(Rng() % 7);
    for (TVector3& Point : P) Point = RandomPoint(Rng, Near, Kind == 6 ? 1 : Kind);
    if (Kind == 6) {
      const float T = std::uniform_real_distribution<float>(-1.5f, 2.5f)(Rng);
      const auto Nudge = [&] { return static_cast<float>(static_cast<int>(Rng() % 5) - 2) / 256; };
      P[2] = TVector3{P[0].X + T * (P[1].X - P[0].X) + Nudge(), P[0].Y + T * (P[1].Y - P[0].Y) + Nudge(), 0};
    }
  }
};

TEST_P(FluxTrianglesOnPath, DrawsExactlyWhatThePlainPerPixelFormDraws) {
  const TRect Clips[] = {{0, 0, 160, 100}, {13, 7, 101, 64}, {-5, -5, 400, 100}, {40, 30, 41, 31}};
  TEmuSurface Plain;
  Plain.SetSize(160, 100);
  std::mt19937 Rng(22);
  std::uniform_real_distribution<float> X(-20, 180), Y(-20, 120);
  Canvas.Clear(0);
  Plain.Clear(0);
  for (int Batch = 0; Batch < 1500; ++Batch) {
    const TRect& Clip = Clips[Batch % 4];
    Target(Clip);
    for (int N = 0; N < 60; ++N) {
      const RandomTriangle T(Rng, TVector3{X(Rng), Y(Rng), 0});
      const std::uint32_t C[3] = {static_cast<std::uint32_t>(Rng()), static_cast<std::uint32_t>(Rng()),
                                  Rng() % 4 ? static_cast<std::uint32_t>(Rng()) : 0x00808080u};
      DrawShadedTriangle(T.P[0], C[0], T.P[1], C[1], T.P[2], C[2]);
      straight::Triangle(Plain, Clip, T.P, C);
    }
    ASSERT_EQ(std::memcmp(Canvas.Bits(), Plain.Bits(), 160 * 100 * 4), 0) << "batch " << Batch;
  }
}

}  // namespace
