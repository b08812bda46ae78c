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
    int n = 0;
    for (int y = 0; y < Canvas.Height(); ++y)
      for (int x = 0; x < Canvas.Width(); ++x) n += Canvas.GetPixel(x, y) != 0;
    return n;
  }
  TEmuSurface Canvas;
};

Tri Flat(TVector3 A, TVector3 B, TVector3 C, std::uint32_t Color) { return Tri{{A, B, C}, {Color, Color, Color}}; }

TEST_F(FluxTriangles, FillsTopAndLeftEdgesButNotTheOthers) {
  // Counter-clockwise on screen: left edge x = 10 and top edge y = 10 are
  // filled, the hypotenuse is not.
  Target({0, 0, 160, 100});
  Draw(Flat({10, 10, 0}, {10, 30, 0}, {40, 10, 0}, 0x00123456));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool inside = x >= 10 && y >= 10 && 20 * (x - 10) + 30 * (y - 10) < 600;
      ASSERT_EQ(Canvas.GetPixel(x, y), inside ? 0xFF123456u : 0u) << x << "," << y;
    }
}

TEST_F(FluxTriangles, ClockwiseTrianglesAreNotFilled) {
  Target({0, 0, 160, 100});
  Draw(Flat({10, 10, 0}, {40, 10, 0}, {10, 30, 0}, 0x00FFFFFF));
  Draw(Flat({-500, -500, 0}, {900, -500, 0}, {-500, 900, 0}, 0x00FFFFFF));
  EXPECT_EQ(Written(), 0);
}

TEST_F(FluxTriangles, ClipsOnAllSides) {
  const TRect clip{10, 5, 30, 25};
  struct Case {
    const char* Name;
    Tri T;
    int Expected;  // pixels written; -1: some, all inside the clip
  } cases[] = {
      {"left", Flat({-20, 0, 0}, {-20, 40, 0}, {9.5f, 0, 0}, 1), 0},
      {"right", Flat({30, 0, 0}, {30, 40, 0}, {60, 0, 0}, 1), 0},
      {"above", Flat({0, -20, 0}, {0, 4.9f, 0}, {60, -20, 0}, 1), 0},
      {"below", Flat({0, 25, 0}, {0, 60, 0}, {60, 25, 0}, 1), 0},
      {"covers", Flat({-300, -300, 0}, {-300, 900, 0}, {900, -300, 0}, 1), 20 * 20},
      {"corner", Flat({0, 10, 0}, {0, 60, 0}, {40, 60, 0}, 1), -1},
  };
  for (const Case& c : cases) {
    Canvas.Clear(0);
    Target(clip);
    Draw(c.T);
    int outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 160; ++x)
        if (Canvas.GetPixel(x, y) != 0 && (x < 10 || x >= 30 || y < 5 || y >= 25)) ++outside;
    EXPECT_EQ(outside, 0) << c.Name;
    if (c.Expected >= 0) EXPECT_EQ(Written(), c.Expected) << c.Name;
    else EXPECT_GT(Written(), 0) << c.Name;
  }
}

TEST_F(FluxTriangles, CoveringTriangleWritesExactlyTheTarget) {
  TEmuSurface big;
  big.SetSize(170, 110);
  SetTriangleTarget(big.Bits(), big.Pitch(), {0, 0, 160, 100});
  Draw(Flat({-1000, -1000, 0}, {-1000, 3000, 0}, {3000, -1000, 0}, 0x00ABCDEF));
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 170; ++x) ASSERT_EQ(big.GetPixel(x, y), x < 160 && y < 100 ? 0xFFABCDEFu : 0u) << x << "," << y;
}

void ExpectChannelsWithinVertices(const TEmuSurface& S, const Tri& T) {
  for (int shift : {0, 8, 16}) {
    std::uint32_t lo = 255, hi = 0;
    for (std::uint32_t c : T.C) {
      lo = std::min(lo, (c >> shift) & 0xFF);
      hi = std::max(hi, (c >> shift) & 0xFF);
    }
    for (int y = 0; y < S.Height(); ++y)
      for (int x = 0; x < S.Width(); ++x) {
        const std::uint32_t p = S.GetPixel(x, y);
        if (p == 0) continue;
        ASSERT_EQ(p & kOpaqueMask, kOpaqueMask);
        ASSERT_GE((p >> shift) & 0xFF, lo) << x << "," << y << " shift " << shift;
        ASSERT_LE((p >> shift) & 0xFF, hi) << x << "," << y << " shift " << shift;
      }
  }
}

TEST_F(FluxTriangles, ShadingInterpolatesAndStaysWithinTheVertexColours) {
  Target({0, 0, 160, 100});
  // Blue grows to the right, green downwards, red is constant.
  const Tri ramp{{{0, 0, 0}, {0, 100, 0}, {160, 0, 0}}, {0x00400000, 0x0040FF00, 0x004000FF}};
  Draw(ramp);
  ExpectChannelsWithinVertices(Canvas, ramp);
  const std::uint32_t left = Canvas.GetPixel(10, 10), right = Canvas.GetPixel(100, 10), low = Canvas.GetPixel(10, 60);
  EXPECT_LT(left & 0xFF, right & 0xFF);
  EXPECT_LT((left >> 8) & 0xFF, (low >> 8) & 0xFF);
  EXPECT_EQ((left >> 16) & 0xFF, 0x40u);
  EXPECT_NEAR(static_cast<double>(right & 0xFF), 100 * 255.0 / 160, 2);

  // Slivers sample far outside their area: the clamp keeps them in range.
  // The third and fourth have a colour gradient whose 8.8 quotient
  // overflows 32 bits, clamped as the plain form clamps it on either path;
  // the fourth covers pixels.
  const Tri slivers[] = {
      {{{5, 50, 0}, {155, 50.7f, 0}, {5, 51.2f, 0}}, {0x00102030, 0x00F0E0D0, 0x00806040}},
      {{{1, 10, 0}, {158.03125f, 10 + 2.0f / 256, 0}, {79.125f, 10 + 1.0f / 256, 0}}, {0, 0x0000FF00, 0}},
      {{{1, 10, 0}, {79.125f, 10 + 1.0f / 256, 0}, {158.03125f, 10 + 2.0f / 256, 0}}, {0, 0x0000FF00, 0}},
      {{{1, 10 - 2.0f / 256, 0}, {150, 10 + 2.0f / 256, 0}, {38.125f, 10 - 1.0f / 256, 0}}, {0, 0, 0x000000FF}},
  };
  TEmuSurface plain;
  plain.SetSize(160, 100);
  for (const bool sse : kBothPaths) {
    const TSimdPaths path(sse);
    for (const Tri& t : slivers) {
      Canvas.Clear(0);
      plain.Clear(0);
      Draw(t);
      straight::Triangle(plain, {0, 0, 160, 100}, t.P, t.C);
      ExpectChannelsWithinVertices(Canvas, t);
      EXPECT_EQ(std::memcmp(Canvas.Bits(), plain.Bits(), 160 * 100 * 4), 0) << "sse " << sse;
    }
  }
}

TEST_F(FluxTriangles, SharedEdgeLeavesNoGapAndOverlapsOnlyOnTheEdge) {
  // A convex quad A B C D split along A C; coordinates on the 1/256 grid.
  const TVector3 a{10.25f, 12.75f, 0}, b{20.5f, 70.125f, 0}, c{140.375f, 80.5f, 0}, d{120.0625f, 8.25f, 0};
  TEmuSurface first, second;
  first.SetSize(160, 100);
  second.SetSize(160, 100);
  SetTriangleTarget(first.Bits(), first.Pitch(), {0, 0, 160, 100});
  Draw(Flat(a, b, c, 0x00FFFFFF));
  SetTriangleTarget(second.Bits(), second.Pitch(), {0, 0, 160, 100});
  Draw(Flat(a, c, d, 0x00FFFFFF));

  // Edge function of P against the line U -> V in pixel units (twice the
  // signed area), and the distance of P from that line.
  const auto edge = [](const TVector3& U, const TVector3& V, double X, double Y) {
    return (static_cast<double>(V.X) - U.X) * (Y - U.Y) - (static_cast<double>(V.Y) - U.Y) * (X - U.X);
  };
  const auto distance = [&](const TVector3& U, const TVector3& V, double X, double Y) {
    return std::fabs(edge(U, V, X, Y)) / std::hypot(static_cast<double>(V.X) - U.X, static_cast<double>(V.Y) - U.Y);
  };
  int both = 0, once = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) {
      const int writes = (first.GetPixel(x, y) != 0) + (second.GetPixel(x, y) != 0);
      const bool deepInside = edge(a, b, x, y) < 0 && edge(b, c, x, y) < 0 && edge(c, d, x, y) < 0 &&
                              edge(d, a, x, y) < 0 && distance(a, b, x, y) > 1 && distance(b, c, x, y) > 1 &&
                              distance(c, d, x, y) > 1 && distance(d, a, x, y) > 1;
      if (deepInside) {
        ASSERT_GE(writes, 1) << "gap at " << x << "," << y;
      }
      if (writes == 2) {
        ++both;
        ASSERT_LE(std::fabs(edge(a, c, x, y)), 1.0 + 2.0 / 256) << x << "," << y;
      }
      once += writes == 1;
    }
  EXPECT_GT(once, 3000);
  EXPECT_LT(both, 20);
}

TEST_F(FluxTriangles, NoTargetOrNaNCoordinatesDrawNothing) {
  SetTriangleTarget(nullptr, 0, {0, 0, 160, 100});
  Draw(Flat({-300, -300, 0}, {-300, 900, 0}, {900, -300, 0}, 1));
  Target({0, 0, 160, 100});
  Draw(Flat({-300, -300, 0}, {-300, NAN, 0}, {900, -300, 0}, 1));
  Draw(Flat({-3e12f, -3e12f, 0}, {-3e12f, 9e12f, 0}, {9e12f, -3e12f, 0}, 1));
  int written = Written();
  EXPECT_GE(written, 0);  // the huge one may or may not cover; it must not fault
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
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const auto around = [&](float Reach) { return TVector3{Near.X + Reach * unit(Rng), Near.Y + Reach * unit(Rng), 0}; };
  switch (Kind) {
    case 0:
      return around(4);
    case 1:
      return around(60);
    case 2:
      return TVector3{std::round(Near.X + 3 * unit(Rng)), Near.Y + 0.01f * unit(Rng), 0};
    case 3:
      return around(2e4f);
    case 4:
      return around(3e7f);
    default:
      return TVector3{std::round(Near.X + 40 * unit(Rng)), std::round(Near.Y + 40 * unit(Rng)), 0};
  }
}

struct RandomTriangle {
  TVector3 P[3];
  explicit RandomTriangle(std::mt19937& Rng, const TVector3& Near) {
    const int kind = static_cast<int>(Rng() % 16) < 10 ? 0 : static_cast<int>(Rng() % 7);
    for (TVector3& p : P) p = RandomPoint(Rng, Near, kind == 6 ? 1 : kind);
    if (kind == 6) {
      const float t = std::uniform_real_distribution<float>(-1.5f, 2.5f)(Rng);
      const auto nudge = [&] { return static_cast<float>(static_cast<int>(Rng() % 5) - 2) / 256; };
      P[2] = TVector3{P[0].X + t * (P[1].X - P[0].X) + nudge(), P[0].Y + t * (P[1].Y - P[0].Y) + nudge(), 0};
    }
  }
};

TEST_F(FluxTriangles, DrawsExactlyWhatThePlainPerPixelFormDraws) {
  const TRect clips[] = {{0, 0, 160, 100}, {13, 7, 101, 64}, {-5, -5, 400, 100}, {40, 30, 41, 31}};
  TEmuSurface plain;
  plain.SetSize(160, 100);
  for (const bool sse : kBothPaths) {
    const TSimdPaths path(sse);
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> x(-20, 180), y(-20, 120);
    Canvas.Clear(0);
    plain.Clear(0);
    for (int batch = 0; batch < 1500; ++batch) {
      const TRect& clip = clips[batch % 4];
      Target(clip);
      for (int n = 0; n < 60; ++n) {
        const RandomTriangle t(rng, TVector3{x(rng), y(rng), 0});
        const std::uint32_t c[3] = {static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng()),
                                    rng() % 4 ? static_cast<std::uint32_t>(rng()) : 0x00808080u};
        DrawShadedTriangle(t.P[0], c[0], t.P[1], c[1], t.P[2], c[2]);
        straight::Triangle(plain, clip, t.P, c);
      }
      ASSERT_EQ(std::memcmp(Canvas.Bits(), plain.Bits(), 160 * 100 * 4), 0) << "batch " << batch << " sse " << sse;
    }
  }
}

}  // namespace
