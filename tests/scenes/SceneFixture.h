// The globals with the show's sixteen meshes from the built archive in the
// library and the display surface pointed at the device, for the scene
// tests; small readers of surfaces; and checks of a scene's vertices and of
// the star cells against the reference model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "SceneReference.h"

#include "archive/KestrixDb.h"
#include "display/AsciiDraw.h"
#include "display/Consoles.h"
#include "parts/ContentMeshes.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/FluxScene.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"

class SceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    FGlobals = std::make_unique<TGlobals>();
    DisplaySurface->Clear(kOpaqueBlack);
    DemoMain->Archive().SetFileName((std::filesystem::path(Q9_BINARY_DIR) / "quil9inv").string());
    for (const char* Key : MeshNames) ASSERT_TRUE(DemoMain->LoadMesh(Key)) << Key;
  }
  void TearDown() override { FGlobals.reset(); }

  static std::int32_t VertexCount(TMeshIndex Mesh) {
    return FluxMeshes->Items(static_cast<int>(Mesh))->Vertices.Count();
  }

  std::unique_ptr<TGlobals> FGlobals;
};

// Byte Channel (0 blue, 1 green, 2 red, 3 alpha) of a stored pixel.
inline int Channel(std::uint32_t Pixel, int C) { return static_cast<int>((Pixel >> (8 * C)) & 0xFF); }

// Pixels with any colour bit set.
inline int LitPixels(const TEmuSurface& S) {
  int N = 0;
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X) N += (S.GetPixel(X, Y) & 0x00FFFFFFu) != 0;
  return N;
}

// The largest difference of a colour byte between two surfaces of one size.
inline int MaxColorDifference(const TEmuSurface& A, const TEmuSurface& B) {
  int D = 0;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      for (int C = 0; C < 3; ++C)
        D = std::max(D, std::abs(Channel(A.GetPixel(X, Y), C) - Channel(B.GetPixel(X, Y), C)));
  return D;
}

// One mesh of the library placed by its chain.
struct TInstance {
  TMeshIndex Mesh;
  reference::TChain Chain;
};

// The mesh's vertices moved by the chain, in vertex order.
inline void AppendWorld(std::vector<reference::TPoint3>& Points, const TInstance& I) {
  const TVectors4& V = FluxMeshes->Items(static_cast<int>(I.Mesh))->Vertices;
  for (std::int32_t K = 0; K < V.Count(); ++K) {
    const TVector4& P = *V.Items(K);
    Points.push_back(reference::Apply(I.Chain, {P.X, P.Y, P.Z}));
  }
}

// Every vertex the scene holds, on the canvas (X, Y) and in depth, against
// the reference's for these instances seen from Eye: within a hundredth of a
// pixel, plus what a ten-thousandth of a unit of depth moves a point that
// lies close to the camera and far off the canvas.
inline void ExpectVerticesAt(const TFluxScene& Scene, const reference::TPoint3& Eye,
                             std::span<const TInstance> Instances) {
  constexpr double kPixels = 0.01, kDepth = 1e-4;
  std::vector<reference::TPoint3> World;
  for (const TInstance& I : Instances) AppendWorld(World, I);
  ASSERT_EQ(Scene.VertexCount(), static_cast<std::int32_t>(World.size()));
  int Off = 0;
  double Worst = 0;
  std::int32_t WorstAt = 0;
  for (std::int32_t K = 0; K < Scene.VertexCount(); ++K) {
    const reference::TPoint3 Want = reference::OnCanvas(Eye, World[static_cast<std::size_t>(K)]);
    const TVector4& Got = Scene.ViewVertex(K);
    const double Reach = Want.Z >= 1.0 ? (std::abs(Want.X - 80) + std::abs(Want.Y - 50)) / Want.Z : 0.0;
    const double D = std::max({std::abs(Got.X - Want.X), std::abs(Got.Y - Want.Y), std::abs(Got.Z - Want.Z)}) /
                     (kPixels + kDepth * Reach);
    Off += D > 1.0;
    if (D > Worst) Worst = D, WorstAt = K;
  }
  EXPECT_EQ(Off, 0) << "vertices off; the worst, " << WorstAt << " at (" << Scene.ViewVertex(WorstAt).X << ", "
                    << Scene.ViewVertex(WorstAt).Y << ", " << Scene.ViewVertex(WorstAt).Z << "), by " << Worst
                    << " times the tolerance";
}

// Lit pixels of a 160 x 100 surface outside the silhouette that the
// reference gives one instance seen from Eye (for a closed mesh, all of its
// triangles cover what its front faces do).
inline int LitOutside(const TEmuSurface& S, const reference::TPoint3& Eye, const TInstance& Instance) {
  std::vector<reference::TPoint3> Screen;
  AppendWorld(Screen, Instance);
  for (reference::TPoint3& P : Screen) P = reference::OnCanvas(Eye, P);
  std::vector<bool> Mask(static_cast<std::size_t>(S.Width() * S.Height()));
  const TFluxMeshFaces& Faces = FluxMeshes->Items(static_cast<int>(Instance.Mesh))->Faces;
  for (std::int32_t F = 0; F < Faces.Count(); ++F) {
    const std::int32_t* V = Faces.Items(F)->Indices;
    reference::CoverTriangle(Mask, S.Width(), Screen[std::size_t(V[0])], Screen[std::size_t(V[1])],
                             Screen[std::size_t(V[2])]);
  }
  int N = 0;
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X)
      N += (S.GetPixel(X, Y) & 0x00FFFFFFu) != 0 && !Mask[static_cast<std::size_t>(Y * S.Width() + X)];
  return N;
}

// Console cells whose star differs from the reference cloud of the star
// meshes (hedra first, then sphere) placed by their chains. A star that
// projects within rounding of a cell edge or a shade step may land either
// way; the caller allows a few.
inline int StarCellsOff(const TInstance& Hedra, const TInstance& Sphere, double Density) {
  std::vector<reference::TPoint3> World;
  AppendWorld(World, Hedra);
  AppendWorld(World, Sphere);
  const std::vector<int> Want = reference::StarGrid(World, Density);
  int Off = 0;
  for (int I = 0; I < kConsoleCells; ++I) {
    const TCharInfo& C = Console->Cells()[I];
    const int Got = C.Char == kBlankGlyph ? -1 : (C.Char & 0xFF) | C.Attributes << 8;
    Off += Got != Want[static_cast<std::size_t>(I)];
  }
  return Off;
}

// Cells of a cloud that may land across a rounding edge.
constexpr int kStarCellsLeeway = 3;
