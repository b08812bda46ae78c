#include "scenes/AsciiStars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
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

// The cloud drawn the plain way, from view-space vertices: the projection
// and the depth steps in extended precision, the library's rounding.
void PlainStars(std::vector<TVector4>& V, double FieldOfView, double AspectRatio, double Density) {
  constexpr std::uint8_t kGlyphs[] = {0xFA, 0xF9, 0x07, 0x04, 0x0F}, kAttrs[] = {8, 7, 15};
  const TExtended F = 1.0L / std::tan(static_cast<TExtended>(FieldOfView) / 2);
  const TExtended KX = F * AspectRatio * 40.0, KY = -F * 25.0;
  float nearest = 2147483648.0f, farthest = -2147483648.0f;
  for (TVector4& P : V) {
    if (P.Z >= 1.0f) {
      P.X = Round32(KX * P.X / P.Z + 40.0);
      P.Y = Round32(KY * P.Y / P.Z + 25.0);
    }
    if (P.Z > 1.0f) {
      nearest = std::min(nearest, P.Z);
      farthest = std::max(farthest, P.Z);
    }
  }
  const auto drawn = static_cast<std::size_t>(std::nearbyint(static_cast<double>(V.size()) * Density));
  const TExtended span = Extend(farthest) - nearest;
  for (std::size_t i = 0; i < drawn; ++i) {
    const TVector4& P = V[i];
    if (!(P.Z > 1.0f)) continue;
    const double x = std::nearbyint(P.X), y = std::nearbyint(P.Y);
    if (!(x >= 0 && x < 80 && y >= 0 && y < 50)) continue;
    const TExtended depth = span > 0 ? std::nearbyint((Extend(P.Z) - nearest) * 100 / span) : 0.0L;
    const int d = depth >= 0 && depth <= 100 ? static_cast<int>(depth) : 100;
    Console->SetCell(static_cast<int>(x), static_cast<int>(y),
                     kGlyphs[4 - static_cast<int>(std::nearbyint(d * 4 / 100.0))],
                     kAttrs[2 - static_cast<int>(std::nearbyint(d * 2 / 100.0))]);
  }
}

// Random clouds: depth ranges narrow and huge, depths on exact half steps,
// points near every edge and near the grid's left and top, where the
// projection's sum cancels; random lenses and densities. The projected
// points and the cells are those of the plain form, bit for bit.
TEST_F(StarSceneTest, CloudsAreThePlainProjectionAndDepthSteps) {
  std::mt19937_64 rng(22);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<TVector4> plain;
  std::vector<TCharInfo> want(kConsoleCells);
  for (int n = 0; n < 600; ++n) {
    Stars.Clear();
    Meshes.clear();
    Stars.FieldOfView = 0.3 + 2.5 * unit(rng);
    Stars.AspectRatio = 0.5 + 1.5 * unit(rng);
    const double focus = 1 / std::tan(Stars.FieldOfView / 2);
    const int kind = n % 4;
    const int count = 1 + static_cast<int>(rng() % 2000);
    auto& mesh = *Meshes.emplace_back(std::make_unique<TFluxMesh4>(""));
    for (int i = 0; i < count; ++i) {
      float z = 0;
      switch (kind) {
        case 0:
          z = static_cast<float>(0.5 + 40 * unit(rng));
          break;
        case 1:
          z = static_cast<float>(std::exp(30 * unit(rng)));
          break;  // past 2^28 times the nearest
        case 2:
          z = 1.5f + static_cast<float>(rng() % 201) / 2;
          break;  // steps of exactly 1/2 over 1.5 ... 101.5
        default:
          z = static_cast<float>(1 + std::ldexp(unit(rng), static_cast<int>(rng() % 12)));
          break;
      }
      double sx = -8 + 96 * unit(rng), sy = -8 + 66 * unit(rng);
      if (rng() % 4 == 0) sx = std::ldexp(unit(rng) - 0.5, -static_cast<int>(rng() % 30));
      if (rng() % 4 == 0) sy = std::ldexp(unit(rng) - 0.5, -static_cast<int>(rng() % 30));
      mesh.Vertices.Add(TVector4{static_cast<float>((sx - 40) * z / (focus * Stars.AspectRatio * 40)),
                                 static_cast<float>((sy - 25) * z / (-focus * 25)), z, 1.0f});
    }
    if (kind == 2) mesh.Vertices.Add(TVector4{0, 0, 101.5f, 1.0f});
    Stars.AddMesh(mesh, IdentityMatrix);
    Stars.Density = rng() % 3 ? 1.0 : unit(rng);

    plain.assign(static_cast<std::size_t>(Stars.VertexCount()) + 1, TVector4{});
    TransformVectors(mesh.Vertices.Data(), plain.data(), (Stars.VertexCount() + 1) / 2, IdentityMatrix);
    plain.resize(static_cast<std::size_t>(Stars.VertexCount()));
    Console->Clear();
    PlainStars(plain, Stars.FieldOfView, Stars.AspectRatio, Stars.Density);
    std::copy(Console->Cells(), Console->Cells() + kConsoleCells, want.begin());

    Draw(Stars.Density);
    for (int i = 0; i < Stars.VertexCount(); ++i) {
      const TVector4& got = Stars.ViewVertices()[i];
      ASSERT_EQ(0, std::memcmp(&got, &plain[static_cast<std::size_t>(i)], sizeof got))
          << "cloud " << n << " point " << i << ": " << got.X << "," << got.Y << " for "
          << plain[static_cast<std::size_t>(i)].X << "," << plain[static_cast<std::size_t>(i)].Y;
    }
    for (int i = 0; i < kConsoleCells; ++i)
      ASSERT_TRUE(Console->Cells()[i].Char == want[static_cast<std::size_t>(i)].Char &&
                  Console->Cells()[i].Attributes == want[static_cast<std::size_t>(i)].Attributes)
          << "cloud " << n << " cell " << i % 80 << "," << i / 80;
  }
}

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
           {80, 10, 5.0f},
           {-1, 10, 5.0f},
           {10, 50, 5.0f},
           {10, -1, 5.0f},
           {79.4, 49.4, 5.0f},
           {0, 0, 9.0f},
           {5, 5, 0.5f}});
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
