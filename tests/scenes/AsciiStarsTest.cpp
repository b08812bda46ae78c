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
// The fixture gives the scene the same value; otherwise At would invert a projection that the
// scene does not use.
constexpr double kAspect = 0.875;

struct TStar {
  double X, Y;  // where on the console grid it should project
  float Z;
};

// A view-space point that projects onto (X, Y).
TVector4 At(const TStar& S) {
  // The projection solved for X and Y. Column 10 at depth 2 gives X = -30 * 2 / 62.74 = -0.956,
  // and 62.74 * -0.956 / 2 + 40 leads back to 10. The minus sign in Y is there because rows count
  // downwards.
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

  // Members are built in this order and destroyed in reverse, so Globals is there before the scene
  // and outlasts it.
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
  float Nearest = 2147483648.0f, Farthest = -2147483648.0f;
  for (TVector4& P : V) {
    if (P.Z >= 1.0f) {
      P.X = Round32(KX * P.X / P.Z + 40.0);
      P.Y = Round32(KY * P.Y / P.Z + 25.0);
    }
    if (P.Z > 1.0f) {
      Nearest = std::min(Nearest, P.Z);
      Farthest = std::max(Farthest, P.Z);
    }
  }
  const auto Drawn = static_cast<std::size_t>(std::nearbyint(static_cast<double>(V.size()) * Density));
  const TExtended Span = Extend(Farthest) - Nearest;
  for (std::size_t I = 0; I < Drawn; ++I) {
    const TVector4& P = V[I];
    if (!(P.Z > 1.0f)) continue;
    const double X = std::nearbyint(P.X), Y = std::nearbyint(P.Y);
    if (!(X >= 0 && X < 80 && Y >= 0 && Y < 50)) continue;
    const TExtended Depth = Span > 0 ? std::nearbyint((Extend(P.Z) - Nearest) * 100 / Span) : 0.0L;
    const int D = Depth >= 0 && Depth <= 100 ? static_cast<int>(Depth) : 100;
    Console->SetCell(static_cast<int>(X), static_cast<int>(Y),
                     kGlyphs[4 - static_cast<int>(std::nearbyint(D * 4 / 100.0))],
                     kAttrs[2 - static_cast<int>(std::nearbyint(D * 2 / 100.0))]);
  }
}

// Random clouds: depth ranges narrow and huge, depths on exact half steps,
// points near every edge and near the grid's left and top, where the
// projection's sum cancels; random lenses and densities. The projected
// points and the cells are those of the plain form, bit for bit.
TEST_F(StarSceneTest, CloudsAreThePlainProjectionAndDepthSteps) {
  std::mt19937_64 Rng(22);
  std::uniform_real_distribution<double> Unit(0, 1);
  std::vector<TVector4> Plain;
  std::vector<TCharInfo> Want(kConsoleCells);
  for (int N = 0; N < 600; ++N) {
    Stars.Clear();
    Meshes.clear();
    Stars.FieldOfView = 0.3 + 2.5 * Unit(Rng);
    Stars.AspectRatio = 0.5 + 1.5 * Unit(Rng);
    const double Focus = 1 / std::tan(Stars.FieldOfView / 2);
    const int Kind = N % 4;
    const int Count = 1 + static_cast<int>(Rng() % 2000);
    auto& Mesh = *Meshes.emplace_back(std::make_unique<TFluxMesh4>(""));
    for (int I = 0; I < Count; ++I) {
      float Z = 0;
      switch (Kind) {
        case 0:
          Z = static_cast<float>(0.5 + 40 * Unit(Rng));
          break;
        case 1:
          Z = static_cast<float>(std::exp(30 * Unit(Rng)));
          break;  // past 2^28 times the nearest
        case 2:
          Z = 1.5f + static_cast<float>(Rng() % 201) / 2;
          break;  // steps of exactly 1/2 over 1.5 ... 101.5
        default:
          Z = static_cast<float>(1 + std::ldexp(Unit(Rng), static_cast<int>(Rng() % 12)));
          break;
      }
      double Sx = -8 + 96 * Unit(Rng), Sy = -8 + 66 * Unit(Rng);
      if (Rng() % 4 == 0) Sx = std::ldexp(Unit(Rng) - 0.5, -static_cast<int>(Rng() % 30));
      if (Rng() % 4 == 0) Sy = std::ldexp(Unit(Rng) - 0.5, -static_cast<int>(Rng() % 30));
      Mesh.Vertices.Add(TVector4{static_cast<float>((Sx - 40) * Z / (Focus * Stars.AspectRatio * 40)),
                                 static_cast<float>((Sy - 25) * Z / (-Focus * 25)), Z, 1.0f});
    }
    if (Kind == 2) Mesh.Vertices.Add(TVector4{0, 0, 101.5f, 1.0f});
    Stars.AddMesh(Mesh, IdentityMatrix);
    Stars.Density = Rng() % 3 ? 1.0 : Unit(Rng);

    Plain.assign(static_cast<std::size_t>(Stars.VertexCount()) + 1, TVector4{});
    TransformVectors(Mesh.Vertices.Data(), Plain.data(), (Stars.VertexCount() + 1) / 2, IdentityMatrix);
    Plain.resize(static_cast<std::size_t>(Stars.VertexCount()));
    Console->Clear();
    PlainStars(Plain, Stars.FieldOfView, Stars.AspectRatio, Stars.Density);
    std::copy(Console->Cells(), Console->Cells() + kConsoleCells, Want.begin());

    Draw(Stars.Density);
    for (int I = 0; I < Stars.VertexCount(); ++I) {
      const TVector4& Got = Stars.ViewVertices()[I];
      ASSERT_EQ(0, std::memcmp(&Got, &Plain[static_cast<std::size_t>(I)], sizeof Got))
          << "cloud " << N << " point " << I << ": " << Got.X << "," << Got.Y << " for "
          << Plain[static_cast<std::size_t>(I)].X << "," << Plain[static_cast<std::size_t>(I)].Y;
    }
    for (int I = 0; I < kConsoleCells; ++I)
      ASSERT_TRUE(Console->Cells()[I].Char == Want[static_cast<std::size_t>(I)].Char &&
                  Console->Cells()[I].Attributes == Want[static_cast<std::size_t>(I)].Attributes)
          << "cloud " << N << " cell " << I % 80 << "," << I / 80;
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
  // 7.5 would ask for 30 stars of the 4 there are, and the other two for no sensible number; none
  // may add a star.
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
  // The range is 0 wide, so the depth cannot be divided by it and counts as 0.
  AddMesh({{10, 10, 5.0f}, {12, 10, 5.0f}});
  Draw();
  ExpectStar(10, 10, 0x0F, 15);
  ExpectStar(12, 10, 0x0F, 15);
}

TEST_F(StarSceneTest, AMeshPastTheCapacityIsLeftOut) {
  std::vector<TStar> Many(TStarScene::kCapacity - 1, TStar{10, 10, 5.0f});
  AddMesh(Many);
  // One place is left, so a mesh of two is left out whole rather than cut to one, and the single
  // star after it still fits.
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
  // The stars are already on the console and Convert weighs them against the surface, so the
  // pixels have to be set between Draw and this call.
  AsciiDevice->Convert();
  ExpectStar(10, 10, 0x0F, 15);
  EXPECT_EQ(Cell(20, 10).Char & 0xFF, 0x07);
  EXPECT_NE(Cell(30, 10).Char & 0xFF, 0xFA);
}

}  // namespace
