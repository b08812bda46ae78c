// Cap triangulation: the triangles tile the region exactly (holes left out),
// all run counter-clockwise, and meet edge to edge.
#include "Extrude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {

using meshes::TLoop;

// Turns a counter-clockwise loop clockwise, which makes its signed area negative.
TLoop Reversed(TLoop L) { return TLoop(L.rbegin(), L.rend()); }

struct TRegion {
  const char* Name;
  TLoop Outer;
  std::vector<TLoop> Holes;  // counter-clockwise here; reversed before use
};

// Points lists the outer loop first, then each hole in order, the numbering the triangles' indices
// must follow.
void ExpectTiles(const TRegion& R) {
  SCOPED_TRACE(R.Name);
  std::vector<TLoop> Holes;
  std::vector<meshes::TVec2> Points(R.Outer);
  double Area = meshes::SignedArea(R.Outer);
  for (const TLoop& H : R.Holes) {
    Holes.push_back(Reversed(H));
    Points.insert(Points.end(), Holes.back().begin(), Holes.back().end());
    // Adds a negative number: for the comb, 44 - 4 = 40.
    Area += meshes::SignedArea(Holes.back());
  }
  const meshes::TTriangles2 T = meshes::TriangulateRegion(R.Outer, Holes);
  // A simple polygon of n corners gives n - 2 triangles, and each bridge to a hole repeats two
  // corners. The comb has 12 + 4 points and one hole: 16 - 2 + 2 = 16; the notched square gives 15
  // - 2 + 4 = 17.
  EXPECT_EQ(T.size(), Points.size() - 2 + 2 * Holes.size());
  double Sum = 0;
  std::map<std::pair<int, int>, int> Edges;
  for (const auto& Tri : T) {
    const double A = meshes::SignedArea({Points[Tri[0]], Points[Tri[1]], Points[Tri[2]]});
    // With no triangle flat or turned over, an overlap cannot cancel out in the sum.
    EXPECT_GT(A, 0);
    Sum += A;
    for (int K = 0; K < 3; ++K) ++Edges[{Tri[K], Tri[(K + 1) % 3]}];
  }
  EXPECT_NEAR(Sum, Area, 1e-9 * std::abs(Area));
  // Every loop edge once, forwards; every inner edge once each way.
  const auto LoopEdges = [&](std::size_t First, std::size_t Count) {
    for (std::size_t I = 0; I < Count; ++I) {
      // The modulo closes the loop: the comb's hole starts at 12, so its last edge runs from 15 to
      // 12.
      const std::pair<int, int> E{static_cast<int>(First + I), static_cast<int>(First + (I + 1) % Count)};
      EXPECT_EQ(Edges[E], 1);
      EXPECT_EQ(Edges.count({E.second, E.first}), 0u);
      // Taken out so that only inner edges are left for the last check.
      Edges.erase(E);
    }
  };
  LoopEdges(0, R.Outer.size());
  std::size_t First = R.Outer.size();
  for (const TLoop& H : Holes) {
    LoopEdges(First, H.size());
    First += H.size();
  }
  for (const auto& [E, Count] : Edges) {
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Edges.count({E.second, E.first}), 1u);
  }
}

TEST(Extrude, TriangulatedRegionsTileExactly) {
  const TRegion Cases[] = {
      {"comb with a hole in its back",
       {{0, 0}, {10, 0}, {10, 6}, {8, 6}, {8, 2}, {6, 2}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}},
       {{{3, 0.5}, {7, 0.5}, {7, 1.5}, {3, 1.5}}}},
      // A reflex notch in the outline; the left hole's bridge lands on the
      // right hole, already spliced in.
      {"notched square with two holes",
       {{0, 0}, {12, 0}, {12, 10}, {7, 10}, {9, 5}, {5, 10}, {0, 10}},
       {{{8, 1}, {10, 1}, {10, 3}, {8, 3}}, {{1, 1}, {4, 2}, {3, 5}, {1.5, 4}}}},
  };
  for (const TRegion& R : Cases) ExpectTiles(R);
}

TEST(Extrude, RingBetweenCirclesIsClosedAndCounterClockwise) {
  TLoop Outer, Inner;
  for (int I = 0; I < 7; ++I)
    Outer.push_back(
        {30 * std::cos(0.3 + I * 2 * std::numbers::pi / 7), 30 * std::sin(0.3 + I * 2 * std::numbers::pi / 7)});
  for (int I = 0; I < 4; ++I)
    Inner.push_back({10 * std::cos(0.3 + I * std::numbers::pi / 2), 10 * std::sin(0.3 + I * std::numbers::pi / 2)});
  std::vector<meshes::TVec2> Points(Outer);
  Points.insert(Points.end(), Inner.begin(), Inner.end());
  const meshes::TTriangles2 T = meshes::ZipRing(Outer, Inner);
  EXPECT_EQ(T.size(), Outer.size() + Inner.size());
  double Sum = 0;
  for (const auto& Tri : T) {
    const double A = meshes::SignedArea({Points[Tri[0]], Points[Tri[1]], Points[Tri[2]]});
    EXPECT_GT(A, 0);
    Sum += A;
  }
  EXPECT_NEAR(Sum, meshes::SignedArea(Outer) - meshes::SignedArea(Inner), 1e-9);
}

}  // namespace
