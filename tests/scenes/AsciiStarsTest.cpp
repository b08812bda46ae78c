#include "scenes/AsciiStars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/AsciiDraw.h"
#include "display/Consoles.h"
#include "shell/Globals.h"

namespace {

// cot(45 / 2) with the angle in radians, times the users' aspect ratio.
constexpr double kFocus = 1.792591;
constexpr double kAspect = 0.875;

struct TStar {
  double X, Y;  // where on the console grid it should project
  float Z;
};

// A view-space point that projects onto (X, Y).
TVector4 At(const TStar& S) {
  return TVector4{float((S.X - 40) * S.Z / (kFocus * kAspect * 40)), float((S.Y - 25) * S.Z / (-kFocus * 25)), S.Z,
                  1.0f};
}

class StarSceneTest : public ::testing::Test {
protected:
  StarSceneTest() { Stars.AspectRatio = kAspect; }

  void AddMesh(const std::vector<TStar>& Points) {
    auto& M = *Meshes.emplace_back(std::make_unique<TFluxMesh4>(""));
    for (const TStar& P : Points) M.Vertices.Add(At(P));
    Stars.AddMesh(M, IdentityMatrix);
  }
  void Draw(double Density = 1.0) {
    Console->Clear();
    Stars.Density = Density;
    Stars.Transform(IdentityMatrix);
    Stars.Render();
  }
  TCharInfo Cell(int X, int Y) const { return Console->Cells()[Y * 80 + X]; }
  int StarCount() const {
    int N = 0;
    for (int I = 0; I < kConsoleCells; ++I) N += Console->Cells()[I].Char != kBlankGlyph;
    return N;
  }
  void ExpectStar(int X, int Y, std::uint8_t Glyph, std::uint16_t Attr) const {
    EXPECT_EQ(Cell(X, Y).Char & 0xFF, Glyph) << X << "," << Y;
    EXPECT_EQ(Cell(X, Y).Attributes, Attr) << X << "," << Y;
  }

  TGlobals Globals;
  TStarScene Stars;
  std::vector<std::unique_ptr<TFluxMesh4>> Meshes;
};

TEST_F(StarSceneTest, ShadesByDepthFromNearestToFarthest) {
  // Depth 0, 25, 50, 75, 100 of the range 2 .. 10.
  AddMesh({{10, 5, 2.0f}, {20, 5, 4.0f}, {30, 5, 6.0f}, {40, 5, 8.0f}, {50, 5, 10.0f}});
  Draw();
  ExpectStar(10, 5, 0x0F, 15);
  ExpectStar(20, 5, 0x04, 15);  // 25 rounds its attribute step to even: white
  ExpectStar(30, 5, 0x07, 7);
  ExpectStar(40, 5, 0xF9, 8);  // and 75 to dark grey
  ExpectStar(50, 5, 0xFA, 8);
  EXPECT_EQ(StarCount(), 5);
}

TEST_F(StarSceneTest, DensityDrawsTheFirstShareButTheRangeCoversAll) {
  AddMesh({{10, 10, 2.0f}, {20, 10, 10.0f}});
  AddMesh({{30, 10, 3.0f}, {40, 10, 20.0f}});
  Draw(0.0);
  EXPECT_EQ(StarCount(), 0);
  Draw(0.5);
  EXPECT_EQ(StarCount(), 2);
  ExpectStar(10, 10, 0x0F, 15);
  ExpectStar(20, 10, 0x07, 7);  // depth 44 of 2 .. 20, not the farthest of the two drawn
  Draw(1.0);
  EXPECT_EQ(StarCount(), 4);
  ExpectStar(40, 10, 0xFA, 8);
  for (double Wild : {7.5, -1.0, std::nan("")}) {
    Draw(Wild);
    EXPECT_LE(StarCount(), 4) << Wild;
  }
}

TEST_F(StarSceneTest, SkipsStarsAtTheNearPlaneAndOffTheGrid) {
  AddMesh({{40, 25, 1.0f},  // projected, never drawn, not in the range
           {80, 10, 5.0f}, {-1, 10, 5.0f}, {10, 50, 5.0f}, {10, -1, 5.0f},
           {79.4, 49.4, 5.0f}, {0, 0, 9.0f}, {5, 5, 0.5f}});
  Draw();
  EXPECT_EQ(StarCount(), 2);
  ExpectStar(79, 49, 0x0F, 15);
  ExpectStar(0, 0, 0xFA, 8);
  EXPECT_EQ(Cell(40, 25).Char, kBlankGlyph);
}

TEST_F(StarSceneTest, OneDepthAloneIsNearest) {
  AddMesh({{10, 10, 5.0f}, {12, 10, 5.0f}});
  Draw();
  ExpectStar(10, 10, 0x0F, 15);
  ExpectStar(12, 10, 0x0F, 15);
}

TEST_F(StarSceneTest, AMeshPastTheCapacityIsLeftOut) {
  std::vector<TStar> Many(TStarScene::kCapacity - 1, TStar{10, 10, 5.0f});
  AddMesh(Many);
  AddMesh({{20, 10, 5.0f}, {30, 10, 5.0f}});
  EXPECT_EQ(Stars.VertexCount(), TStarScene::kCapacity - 1);
  AddMesh({{20, 10, 5.0f}});
  EXPECT_EQ(Stars.VertexCount(), TStarScene::kCapacity);
  Stars.Clear();
  EXPECT_EQ(Stars.VertexCount(), 0);
}

TEST_F(StarSceneTest, AStarShowsOnlyWhereTheFinalPixelIsBlack) {
  AddMesh({{10, 10, 2.0f}, {20, 10, 3.0f}, {30, 10, 4.0f}});
  Draw();
  TEmuSurface& Display = AsciiDevice->Surface();
  Display.Clear(0xFF000000);
  Display.ScanLine(10)[20] = 0x00000000;  // black with alpha 0: still black
  Display.ScanLine(10)[30] = 0xFF010000;  // the least red there is
  AsciiDevice->Convert();
  ExpectStar(10, 10, 0x0F, 15);
  EXPECT_EQ(Cell(20, 10).Char & 0xFF, 0x07);
  EXPECT_NE(Cell(30, 10).Char & 0xFF, 0xFA);
}

}  // namespace
