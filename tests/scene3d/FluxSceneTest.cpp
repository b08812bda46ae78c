#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

#include "MeshFixtures.h"
#include "StraightForms.h"
#include "common/PngWriter.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxScene.h"
#include "support/SimdPaths.h"

namespace {

constexpr std::uint32_t kBlackOpaque = 0xFF000000u;
constexpr float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();

std::uint32_t Bits(float F) {
  std::uint32_t Bits;
  std::memcpy(&Bits, &F, sizeof Bits);
  return Bits;
}
bool SameFloat(float A, float B) { return Bits(A) == Bits(B) || (std::isnan(A) && std::isnan(B)); }

// Clockwise as the camera (origin, looking along +Z, +Y up) sees it: the
// centre of the canvas, straight up, then to the right.
std::unique_ptr<TFluxMesh4> FrontTriangle(float Z, float Size = 5) {
  return MakeMesh({{0, 0, Z}, {0, Size, Z}, {Size, 0, Z}}, {{0, 1, 2}});
}

// Full ambient, white, no highlight: a vertex shows its material colour
// (x 255 >> 8 twice).
TFluxLight FlatLight() { return TFluxLight{OriginVector4, 1.0, 1e6f, 0x00FFFFFF, 0}; }

class FluxScene : public ::testing::Test {
protected:
  void SetUp() override { Canvas.SetSize(160, 100); }
  void Frame() {
    Scene.Transform(IdentityMatrix);
    Scene.Render(Canvas);
  }
  int Written() const {
    int N = 0;
    for (int Y = 0; Y < Canvas.Height(); ++Y)
      for (int X = 0; X < Canvas.Width(); ++X) N += Canvas.GetPixel(X, Y) != 0;
    return N;
  }
  TFluxScene Scene;
  TEmuSurface Canvas;
};

class FluxSceneOnPath : public TOnEachPath<FluxScene> {};
INSTANTIATE_TEST_SUITE_P(BothPaths, FluxSceneOnPath, ::testing::ValuesIn(kBothPaths), SimdPathName);

TEST_F(FluxScene, EmptySceneDrawsNothing) {
  Scene.Clear();
  Frame();
  EXPECT_EQ(Written(), 0);
  // Filled but never transformed: nothing is visible yet.
  auto Mesh = FrontTriangle(10);
  Scene.AddMesh(*Mesh, IdentityMatrix, 0x00FFFFFF);
  Scene.Render(Canvas);
  EXPECT_EQ(Written(), 0);
}

TEST_F(FluxScene, WithoutLightsFrontFacesAreOpaqueBlackAndBackFacesVanish) {
  auto Front = FrontTriangle(10);
  Scene.AddMesh(*Front, IdentityMatrix, 0x00FFFFFF);
  Frame();
  EXPECT_TRUE(Scene.FaceVisible(0));
  EXPECT_EQ(Canvas.GetPixel(82, 48), kBlackOpaque);
  EXPECT_GT(Written(), 100);

  Canvas.Clear(0);
  auto Back = MakeMesh({{0, 0, 10}, {5, 0, 10}, {0, 5, 10}}, {{0, 1, 2}});
  Scene.Clear();
  Scene.AddMesh(*Back, IdentityMatrix, 0x00FFFFFF);
  Frame();
  EXPECT_FALSE(Scene.FaceVisible(0));
  EXPECT_EQ(Written(), 0);
}

TEST_F(FluxScene, NearCullingDropsFacesTouchingZOne) {
  struct Case {
    float Z0, Z12;
    bool Visible;
  } Cases[] = {{1.0f, 5.0f, false}, {5.0f, 1.0f, false}, {0.5f, 5.0f, false}, {1.0001f, 1.0001f, true}};
  for (const Case& C : Cases) {
    auto Mesh = MakeMesh({{0, 0, C.Z0}, {0, 0.001f, C.Z12}, {0.001f, 0, C.Z12}}, {{0, 1, 2}});
    Scene.Clear();
    Scene.AddMesh(*Mesh, IdentityMatrix, 0x00FFFFFF);
    Scene.Transform(IdentityMatrix);
    EXPECT_EQ(Scene.FaceVisible(0), C.Visible) << C.Z0 << " " << C.Z12;
  }
}

TEST_F(FluxScene, ProjectsThroughTheCanvasCentre) {
  auto Mesh = MakeMesh({{0, 0, 1}, {0, 0, 7.5f}, {0, 0, 1000}, {10, 5, 20}, {3, 4, 0.5f}}, {});
  for (double Aspect : {1.0, 0.875}) {
    Scene.Clear();
    Scene.AspectRatio = Aspect;
    Scene.AddMesh(*Mesh, IdentityMatrix, 0);
    // Render projects even with no faces; Transform needs one, so fill the
    // view positions through a visible face elsewhere.
    auto Face = FrontTriangle(50);
    Scene.AddMesh(*Face, IdentityMatrix, 0);
    Frame();
    for (int I = 0; I < 3; ++I) {
      EXPECT_EQ(Scene.ViewVertex(I).X, 80.0f) << I;
      EXPECT_EQ(Scene.ViewVertex(I).Y, 50.0f) << I;
    }
    // cot(22.5 rad) x 80 x aspect, and -cot(22.5 rad) x 50.
    const double Sx = Aspect == 1.0 ? 143.4072789535443 : 125.48136908435127, Sy = -89.6295493459652;
    EXPECT_FLOAT_EQ(Scene.ViewVertex(3).X, static_cast<float>(Sx * 10 / 20 + 80));
    EXPECT_FLOAT_EQ(Scene.ViewVertex(3).Y, static_cast<float>(Sy * 5 / 20 + 50));
    // In front of Z = 1 a vertex keeps its view-space X and Y.
    EXPECT_EQ(Scene.ViewVertex(4).X, 3.0f);
    EXPECT_EQ(Scene.ViewVertex(4).Y, 4.0f);
  }
}

TEST_F(FluxScene, InstancesReferToTheirOwnVertices) {
  auto Mesh = FrontTriangle(10, 3);
  TFluxMatrix World;
  Scene.Lights.Add(FlatLight());
  Scene.AddMesh(*Mesh, World.Matrix(), 0x000000FF);
  World.Translate(-5, -3, 0);
  Scene.AddMesh(*Mesh, World.Matrix(), 0x00FF0000);
  EXPECT_EQ(Scene.VertexCount(), 6);
  EXPECT_EQ(Scene.FaceCount(), 2);
  Frame();
  // The first instance lies right of and above the centre, the second left
  // of and below it; each in its own colour.
  EXPECT_EQ(Canvas.GetPixel(84, 47) & 0x00FFFFFF, 0x000000FDu);
  EXPECT_EQ(Canvas.GetPixel(12, 72) & 0x00FFFFFF, 0x00FD0000u);
}

// Scenes that share a workspace and draw one after the other draw as scenes
// of their own would; one whose buffers another has cleared since counts
// nothing and draws nothing, and takes the workspace back, empty.
TEST_F(FluxScene, ScenesSharingAWorkspaceTakeItInTurn) {
  const auto Workspace = TFluxScene::NewWorkspace();
  TFluxScene First(Workspace), Second(Workspace);
  const auto Near = FrontTriangle(10);
  const auto Far = MakeMesh({{-20, -20, 30}, {-20, 0, 30}, {0, -20, 30}}, {{0, 1, 2}});
  const auto Draw = [](TFluxScene& S, const TFluxMesh4& Mesh, TEmuSurface& Into) {
    S.Clear();
    S.AddMesh(Mesh, IdentityMatrix, 0x00FFFFFF);
    S.Transform(IdentityMatrix);
    S.Render(Into);
  };
  TEmuSurface Shared, After;
  Shared.SetSize(160, 100);
  After.SetSize(160, 100);
  Draw(Scene, *Near, Canvas);
  Draw(Scene, *Far, Canvas);
  Draw(First, *Near, Shared);
  Draw(Second, *Far, Shared);
  EXPECT_GT(Written(), 0);
  EXPECT_EQ(std::memcmp(Canvas.Bits(), Shared.Bits(), 160 * 100 * 4), 0);
  EXPECT_EQ(First.VertexCount(), 0);
  EXPECT_EQ(Second.VertexCount(), 3);

  After.Clear(0);
  First.Transform(IdentityMatrix);
  First.Render(After);
  EXPECT_EQ(std::count(After.Bits(), After.Bits() + 160 * 100, 0u), 160 * 100);
  EXPECT_EQ(Second.VertexCount(), 0);
  EXPECT_EQ(Second.FaceCount(), 0);
}

TEST_F(FluxScene, NearerFacesCoverFartherOnesWhateverTheOrderOfAdding) {
  auto NearFace = FrontTriangle(10, 4), FarFace = FrontTriangle(20, 12);
  Scene.Lights.Add(FlatLight());
  for (bool NearFirst : {true, false}) {
    Scene.Clear();
    Canvas.Clear(0);
    if (NearFirst) Scene.AddMesh(*NearFace, IdentityMatrix, 0x0000FF00);
    Scene.AddMesh(*FarFace, IdentityMatrix, 0x000000FF);
    if (!NearFirst) Scene.AddMesh(*NearFace, IdentityMatrix, 0x0000FF00);
    Frame();
    EXPECT_EQ(Canvas.GetPixel(82, 48) & 0x00FFFFFF, 0x0000FD00u) << NearFirst;
    EXPECT_EQ(Canvas.GetPixel(150, 48) & 0x00FFFFFF, 0x000000FDu) << NearFirst;
  }
}

TEST_F(FluxScene, OnlyVerticesOfVisibleFacesAreLit) {
  auto Mesh =
      MakeMesh({{0, 0, 10}, {0, 5, 10}, {5, 0, 10}, {20, 0, 10}, {25, 0, 10}, {20, 5, 10}}, {{0, 1, 2}, {3, 4, 5}});
  Scene.Lights.Add(FlatLight());
  Scene.AddMesh(*Mesh, IdentityMatrix, 0x00808080);
  Scene.Transform(IdentityMatrix);
  EXPECT_TRUE(Scene.FaceVisible(0));
  EXPECT_FALSE(Scene.FaceVisible(1));
  EXPECT_EQ(Scene.VertexColor(0), 0x007E7E7Eu);
  EXPECT_EQ(Scene.VertexColor(3), 0x00808080u);
}

TEST_F(FluxScene, LightingUsesWorldSpaceAndTurnedNormals) {
  // The normal (0, 0, -1) turned half a turn about Y faces +Z; a light on
  // that side lights it only when the world matrix is applied to normals.
  auto Mesh = FrontTriangle(0, 1);
  TFluxMatrix World;
  World.RotateY(std::numbers::pi);
  World.Translate(0, 0, 100);
  Scene.Lights.Add(TFluxLight{Vector4(0, 0, 150), 0, 100, 0x00FFFFFF, 0});
  Scene.AddMesh(*Mesh, World.Matrix(), 0x00FFFFFF);
  TFluxMatrix View;
  View.LookAt(Vector4(0, 0, 200), OriginVector4, AxisYVector4);
  Scene.Transform(View.Matrix());
  ASSERT_TRUE(Scene.FaceVisible(0));
  EXPECT_EQ(Scene.VertexColor(0), 0x00FDFDFDu);
}

TEST_F(FluxScene, StopsAddingAtCapacityAndRejectsInconsistentMeshes) {
  auto Big = std::make_unique<TFluxMesh4>("big");
  for (int I = 0; I < TFluxScene::kMaxVertices - 1; ++I) {
    Big->Vertices.Add(Vector4(0, 0, 10));
    Big->Normals.Add(Vector4(0, 0, -1));
  }
  auto Tri = FrontTriangle(10);
  Scene.AddMesh(*Big, IdentityMatrix, 0);  // odd: fills the buffer with its spare
  EXPECT_EQ(Scene.VertexCount(), TFluxScene::kMaxVertices - 1);
  Scene.AddMesh(*Tri, IdentityMatrix, 0);
  EXPECT_EQ(Scene.VertexCount(), TFluxScene::kMaxVertices - 1);
  EXPECT_EQ(Scene.FaceCount(), 0);
  Scene.Clear();

  auto BadIndex = MakeMesh({{0, 0, 10}, {0, 5, 10}, {5, 0, 10}}, {{0, 1, 3}});
  auto NegativeIndex = MakeMesh({{0, 0, 10}, {0, 5, 10}, {5, 0, 10}}, {{0, -1, 2}});
  auto FewNormals = FrontTriangle(10);
  FewNormals->Normals.Clear();
  auto FewCentres = FrontTriangle(10);
  FewCentres->FaceCentres.Clear();
  for (const TFluxMesh4* Mesh : {BadIndex.get(), NegativeIndex.get(), FewNormals.get(), FewCentres.get()}) {
    Scene.AddMesh(*Mesh, IdentityMatrix, 0);
    EXPECT_EQ(Scene.VertexCount(), 0);
    EXPECT_EQ(Scene.FaceCount(), 0);
  }
  Scene.AddMesh(*Tri, IdentityMatrix, 0);
  EXPECT_EQ(Scene.FaceCount(), 1);
}

TEST_F(FluxScene, ClipsToClipRectAndToTheTargetSize) {
  // Kept within a few hundred pixels: the 24.8 edge products are 32-bit.
  auto Wall = MakeMesh({{-20, -20, 10}, {-20, 40, 10}, {40, -20, 10}}, {{0, 1, 2}});
  struct Case {
    TRect Clip;
    int Width, Height;
    TRect Expected;
  } Cases[] = {
      {{0, 0, 160, 100}, 160, 100, {0, 0, 160, 100}},
      {{20, 10, 60, 40}, 160, 100, {20, 10, 60, 40}},
      {{0, 0, 160, 100}, 40, 30, {0, 0, 40, 30}},
      {{-10, -10, 500, 500}, 50, 20, {0, 0, 50, 20}},
  };
  for (const Case& C : Cases) {
    TEmuSurface Target;
    Target.SetSize(C.Width, C.Height);
    Scene.Clear();
    Scene.ClipRect = C.Clip;
    Scene.AddMesh(*Wall, IdentityMatrix, 0);
    Scene.Transform(IdentityMatrix);
    Scene.Render(Target);
    for (int Y = 0; Y < C.Height; ++Y)
      for (int X = 0; X < C.Width; ++X) {
        const bool Inside =
            X >= C.Expected.Left && X < C.Expected.Right && Y >= C.Expected.Top && Y < C.Expected.Bottom;
        ASSERT_EQ(Target.GetPixel(X, Y), Inside ? kBlackOpaque : 0u) << X << "," << Y;
      }
  }
}

// A lit sphere, the light up and to the left in front of it. Set
// Q9_SCENE_PNG to a file name to keep the picture.
TEST_F(FluxScene, LitSphereHasASilhouetteAGradientAndAHighlight) {
  auto Sphere = MakeSphere(20, 11, 40);
  Scene.Lights.Add(TFluxLight{Vector4(-60, 60, -80), 0.05, 400, 0x00FFD0A0, 0x00FFFFFF});
  TFluxMatrix View;
  View.LookAt(Vector4(0, 0, -100), OriginVector4, AxisYVector4);
  Scene.AddMesh(*Sphere, IdentityMatrix, 0x00C0C0FF);
  Scene.Transform(View.Matrix());
  Canvas.Clear(kBlackOpaque);
  Scene.Render(Canvas);
  if (const char* File = std::getenv("Q9_SCENE_PNG")) {
    EXPECT_TRUE(WritePng(File, Canvas.Width(), Canvas.Height(), Canvas.Bits(), Canvas.Width()));
  }
  const auto Brightness = [&](int X, int Y) {
    const std::uint32_t P = Canvas.GetPixel(X, Y);
    return static_cast<int>((P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF));
  };
  // Radius 40 at distance 100: about 0.44 x the focal scale, 40 pixels tall.
  EXPECT_EQ(Brightness(80, 50 - 50), 0);
  EXPECT_EQ(Brightness(5, 50), 0);
  EXPECT_EQ(Brightness(155, 50), 0);
  EXPECT_GT(Brightness(80, 50), 0);
  EXPECT_GT(Brightness(62, 32), Brightness(80, 50));
  EXPECT_GT(Brightness(80, 50), Brightness(98, 68));
  int Brightest = 0, Bx = 0, By = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X)
      if (Brightness(X, Y) > Brightest) Brightest = Brightness(X, Y), Bx = X, By = Y;
  EXPECT_GT(Brightest, 600);
  EXPECT_LT(Bx, 80);
  EXPECT_LT(By, 50);
}

// A square of Cells x Cells cells in the plane Z = 0, facing -Z: every face
// centre has the same depth until the square is turned.
std::unique_ptr<TFluxMesh4> MakeGrid(int Cells, float Size) {
  std::vector<TVector3> Vertices;
  std::vector<TFaceIndices> Faces;
  for (int J = 0; J <= Cells; ++J)
    for (int I = 0; I <= Cells; ++I)
      Vertices.push_back({Size * static_cast<float>(I) / static_cast<float>(Cells) - Size / 2,
                          Size * static_cast<float>(J) / static_cast<float>(Cells) - Size / 2, 0});
  const auto At = [&](int I, int J) { return J * (Cells + 1) + I; };
  for (int J = 0; J < Cells; ++J)
    for (int I = 0; I < Cells; ++I) {
      Faces.push_back({At(I, J), At(I, J + 1), At(I + 1, J)});
      Faces.push_back({At(I + 1, J), At(I, J + 1), At(I + 1, J + 1)});
    }
  return MakeMesh(Vertices, Faces);
}

// Triangles of either winding, some reaching behind the near plane.
std::unique_ptr<TFluxMesh4> MakeSoup(std::mt19937& Rng, int Count) {
  std::uniform_real_distribution<float> Xy(-60, 60), Z(-5, 60), Unit(-1, 1);
  std::vector<TVector3> Vertices, Normals;
  std::vector<TFaceIndices> Faces;
  for (int K = 0; K < Count; ++K) {
    const TVector3 Centre{Xy(Rng), Xy(Rng), Z(Rng)};
    for (int I = 0; I < 3; ++I) {
      Vertices.push_back({Centre.X + 8 * Unit(Rng), Centre.Y + 8 * Unit(Rng), Centre.Z + 3 * Unit(Rng)});
      Normals.push_back({Unit(Rng), Unit(Rng), Unit(Rng)});
    }
    Faces.push_back({3 * K, 3 * K + 1, 3 * K + 2});
  }
  return MakeMesh(Vertices, Faces, Normals);
}

TEST_P(FluxSceneOnPath, CullingDecidesNearlyEdgeOnFacesAsTheExtendedForm) {
  // Faces whose plane passes within a hair of the camera, or whose corners
  // nearly line up: the sign of the test is then a matter of the last bits.
  // One in ten is so small that the products of its sides underflow.
  std::mt19937 Rng(6);
  std::uniform_real_distribution<float> Coord(-50, 50), Depth(2, 80), Share(0.2f, 1.0f), Hair(-1e-3f, 1e-3f);
  std::vector<TVector3> Vertices;
  std::vector<TFaceIndices> Faces;
  for (int K = 0; K < 20000; ++K) {
    const TVector3 A{Coord(Rng), Coord(Rng), Depth(Rng)}, B{Coord(Rng), Coord(Rng), Depth(Rng)};
    const float U = Share(Rng), V = K % 4 ? Share(Rng) : 1 - U;
    const TVector3 C{U * A.X + V * B.X + Hair(Rng), U * A.Y + V * B.Y + Hair(Rng), U * A.Z + V * B.Z};
    for (const TVector3& P : {A, B, C}) Vertices.push_back(K % 10 ? P : TVector3{P.X * 1e-21f, P.Y * 1e-21f, 2});
    Faces.push_back({3 * K, 3 * K + 1, 3 * K + 2});
  }
  const auto Soup = MakeMesh(Vertices, Faces);
  Scene.Clear();
  Scene.AddMesh(*Soup, IdentityMatrix, 0);
  Scene.Transform(IdentityMatrix);
  int Away = 0;
  for (int K = 0; K < Scene.FaceCount(); ++K) {
    const TVector3 P0 = XYZ(Scene.ViewVertex(3 * K)), P1 = XYZ(Scene.ViewVertex(3 * K + 1)),
                   P2 = XYZ(Scene.ViewVertex(3 * K + 2));
    const bool FacesAway = straight::Dot(P2, straight::Cross(straight::Sub(P2, P0), straight::Sub(P2, P1))) > 0.0f;
    Away += FacesAway;
    ASSERT_EQ(Scene.FaceVisible(K), !FacesAway && std::min({P0.Z, P1.Z, P2.Z}) > 1.0f) << "face " << K;
  }
  EXPECT_GT(Away, 1000);
  EXPECT_LT(Away, 19000);
}

TEST_F(FluxScene, CullingOfFacesWithExtremeCornersIsThePlainOne) {
  // Corners at no number, at infinity, beyond the float range of the cross
  // product, on the near plane and in one point; faces in pairs and one
  // alone, as the scene takes them.
  const std::vector<TVector3> Corners[] = {
      {{0, 0, 10}, {0, 5, 10}, {5, 0, 10}},
      {{0, 0, 10}, {5, 0, 10}, {0, 5, 10}},
      {{0, 0, kNaN}, {0, 5, 10}, {5, 0, 10}},
      {{0, 0, 10}, {0, 5, kNaN}, {5, 0, 10}},
      {{0, 0, 10}, {0, 5, 10}, {5, 0, kNaN}},
      {{kNaN, 0, 10}, {0, 5, 10}, {5, 0, 10}},
      {{0, 0, kInf}, {0, 5, 10}, {5, 0, 10}},
      {{0, 0, 10}, {0, 5, 10}, {5, 0, kInf}},
      {{0, 0, 10}, {0, 5, 10}, {-kInf, 0, 10}},
      {{0, 0, 1e30f}, {0, 1e25f, 3e30f}, {1e25f, 0, 2e30f}},
      {{0, 0, 2e30f}, {1e25f, 0, 1e30f}, {0, 1e25f, 3e30f}},
      {{0, 0, 1}, {0, 5, 10}, {5, 0, 10}},
      {{0, 0, 10}, {0, 5, 1}, {5, 0, 10}},
      {{3, 3, 10}, {3, 3, 10}, {3, 3, 10}},
      {{1e-30f, 0, 2}, {0, 1e-30f, 2}, {0, 0, 2}},
      {{0, 0, 2}, {0, 1e-30f, 2}, {1e-30f, 0, 2}},
      {{0, 0, -5}, {0, 5, -5}, {5, 0, -5}},
  };
  std::vector<TVector3> Vertices;
  std::vector<TFaceIndices> Faces;
  for (const auto& Face : Corners) {
    for (const TVector3& V : Face) Vertices.push_back(V);
    const int At = static_cast<int>(Vertices.size()) - 3;
    Faces.push_back({At, At + 1, At + 2});
  }
  // The frame before puts plain corners where the extreme ones go: a face
  // drawn with a corner of no depth shows that corner as it is, not the one
  // from before.
  std::vector<TVector3> Tame = Vertices;
  for (TVector3& V : Tame)
    if (!std::isfinite(V.Z)) V = {V.X - 20, V.Y + 20, 30};
  Scene.Lights.Add(FlatLight());
  TEmuSurface Plain;
  Plain.SetSize(160, 100);
  for (bool Sse2 : kBothPaths)
    for (std::size_t Count : {Faces.size(), Faces.size() - 1}) {
      TSimdPaths Paths(Sse2);
      const std::vector<TFaceIndices> Some(Faces.begin(), Faces.begin() + static_cast<std::ptrdiff_t>(Count));
      const auto Before = MakeMesh(Tame, Some), Mesh = MakeMesh(Vertices, Some);
      Scene.Clear();
      Scene.AddMesh(*Before, IdentityMatrix, 0x00FFFFFF);
      Frame();
      Scene.Clear();
      Scene.AddMesh(*Mesh, IdentityMatrix, 0x00FFFFFF);
      Scene.Transform(IdentityMatrix);
      for (int K = 0; K < Scene.FaceCount(); ++K) {
        const TVector3 P0 = XYZ(Scene.ViewVertex(3 * K)), P1 = XYZ(Scene.ViewVertex(3 * K + 1)),
                       P2 = XYZ(Scene.ViewVertex(3 * K + 2));
        const bool Away = straight::Dot(P2, straight::Cross(straight::Sub(P2, P0), straight::Sub(P2, P1))) > 0.0f;
        EXPECT_EQ(Scene.FaceVisible(K), !Away && std::min({P2.Z, P0.Z, P1.Z}) > 1.0f)
            << "face " << K << " of " << Count << " " << Sse2;
      }
      Canvas.Clear(kBlackOpaque);
      Plain.Clear(kBlackOpaque);
      Scene.Render(Canvas);
      straight::Scene({{Mesh.get(), IdentityMatrix, 0x00FFFFFF}}, IdentityMatrix, Scene.Lights, Scene.FieldOfView,
                      Scene.AspectRatio, Scene.ClipRect, Plain);
      EXPECT_EQ(std::memcmp(Canvas.Bits(), Plain.Bits(), 160 * 100 * 4), 0) << Count << " " << Sse2;
    }
}

TEST_P(FluxSceneOnPath, ProjectionRoundsAsTheExtendedForm) {
  // Points all over the view, the left edge of the screen included, where
  // the sum cancels.
  std::mt19937 Rng(8);
  std::uniform_real_distribution<float> Depth(1, 300), Spread(-1.2f, 1.2f);
  std::vector<TVector3> Vertices;
  std::vector<TFaceIndices> Faces;
  for (int K = 0; K < 30000; ++K) {
    const float Z = Depth(Rng);
    Vertices.push_back({Spread(Rng) * Z * 0.56f, Spread(Rng) * Z * 0.56f, Z});
    if (K % 3 == 2) Faces.push_back({K - 2, K - 1, K});
  }
  const auto Cloud = MakeMesh(Vertices, Faces);
  Scene.Clear();
  Scene.AddMesh(*Cloud, IdentityMatrix, 0);
  Scene.Transform(IdentityMatrix);
  Scene.Render(Canvas);
  const TExtended Focal = 1.0L / std::tan(static_cast<TExtended>(Scene.FieldOfView) * 0.5L);
  const double Sx = static_cast<double>(Focal * Scene.AspectRatio * 80.0f), Sy = static_cast<double>(-Focal * 50.0f);
  for (int I = 0; I < Scene.VertexCount(); ++I) {
    const TVector3& V = Vertices[static_cast<std::size_t>(I)];
    const TVector4& P = Scene.ViewVertex(I);
    ASSERT_EQ(P.X, Round32(static_cast<TExtended>(Sx) * V.X / V.Z + 80.0f)) << I;
    ASSERT_EQ(P.Y, Round32(static_cast<TExtended>(Sy) * V.Y / V.Z + 50.0f)) << I;
  }
}

TEST_F(FluxScene, ProjectionRoundsAsTheExtendedFormNearHalfwayPoints) {
  // Each frame's scales put its first vertex within a few double ulps of a
  // point halfway between two floats on screen in X, Y or both, where the
  // double sum alone cannot tell which way the extended one rounds; near the
  // left and top edges the sum cancels. The other vertices hold special
  // values.
  const std::vector<TVector3> Special = {{0, -0.0f, 7},    {-0.0f, 0, kInf}, {3, -4, kInf},      {kInf, 1, kInf},
                                         {-kInf, 2, 5},    {kNaN, 2, 5},     {3e38f, -3e38f, 1}, {1e-45f, -1e-45f, 1},
                                         {80, -50, 1e38f}, {5, 5, 1}};
  std::mt19937 Rng(10);
  std::uniform_real_distribution<double> Share(0, 1), Depth(1, 300), Coord(0.01, 60);
  // A point halfway between two floats, or a quarter of the way, which the
  // double sum decides.
  const auto Target = [&](double Span, bool Edge, bool Halfway) {
    const float F = static_cast<float>(Share(Rng) * Span * (Edge ? 0.01 : 1.0));
    const double Low = F, High = std::nextafter(F, kInf);
    return Halfway ? (Low + High) / 2 : (3 * Low + High) / 4;
  };
  int DoubleMisses = 0;
  for (bool Sse2 : kBothPaths) {
    TSimdPaths Paths(Sse2);
    for (int Frame = 0; Frame < 3000; ++Frame) {
      const double Hx = Target(160, Frame % 4 == 0, Frame % 3 != 1), Hy = Target(100, Frame % 4 == 1, Frame % 3 != 2);
      const float Z = static_cast<float>(Depth(Rng));
      const float X = static_cast<float>(std::copysign(Coord(Rng), Hx - 80));
      const float Y = static_cast<float>(std::copysign(Coord(Rng), 50 - Hy));
      // sy = -focal x 50 and sx = focal x aspect x 80 hit their targets to
      // within a few ulps.
      const TExtended FocalTarget = (50 - static_cast<TExtended>(Hy)) * Z / (static_cast<TExtended>(Y) * 50);
      Scene.FieldOfView = static_cast<double>(2 * std::atan(1 / FocalTarget));
      const TExtended Focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(Scene.FieldOfView) * 0.5L));
      Scene.AspectRatio =
          static_cast<double>((static_cast<TExtended>(Hx) - 80) * Z / (static_cast<TExtended>(X) * Focal * 80));
      const double Sx = static_cast<double>(Focal * Scene.AspectRatio * 80.0f),
                   Sy = static_cast<double>(-Focal * 50.0f);

      std::vector<TVector3> Vertices{{X, Y, Z}};
      Vertices.insert(Vertices.end(), Special.begin(), Special.end());
      const auto Mesh = MakeMesh(Vertices, {{0, 1, 2}});
      Scene.Clear();
      Scene.AddMesh(*Mesh, IdentityMatrix, 0);
      Scene.Transform(IdentityMatrix);
      std::vector<TVector4> View;  // the identity turns infinities into no numbers
      for (int I = 0; I < Scene.VertexCount(); ++I) View.push_back(Scene.ViewVertex(I));
      Scene.Render(Canvas);
      for (int I = 0; I < Scene.VertexCount(); ++I) {
        const TVector4& V = View[static_cast<std::size_t>(I)];
        if (!(V.Z >= 1)) continue;
        const TVector4& P = Scene.ViewVertex(I);
        const float Ex = Round32(static_cast<TExtended>(Sx) * V.X / V.Z + 80.0f);
        const float Ey = Round32(static_cast<TExtended>(Sy) * V.Y / V.Z + 50.0f);
        ASSERT_TRUE(SameFloat(P.X, Ex)) << "frame " << Frame << " vertex " << I << ": " << P.X << " " << Ex << " "
                                        << Sse2;
        ASSERT_TRUE(SameFloat(P.Y, Ey)) << "frame " << Frame << " vertex " << I << ": " << P.Y << " " << Ey << " "
                                        << Sse2;
        if (I == 0)
          DoubleMisses +=
              (static_cast<float>(Sx * V.X / V.Z + 80.0f) != Ex) + (static_cast<float>(Sy * V.Y / V.Z + 50.0f) != Ey);
      }
    }
  }
  // The cases are hard: the double sum alone would round many of them wrong.
  EXPECT_GT(DoubleMisses, 2000);

  // On a canvas of no width the centre is 0, and a sum of zero keeps the
  // extended form's sign; the view's zeros are negative so that -0 stays.
  TEmuSurface Narrow;
  Narrow.SetSize(0, 100);
  constexpr float Z = -0.0f;
  const TMatrix4 View{{{1, Z, Z, Z}, {Z, 1, Z, Z}, {Z, Z, 1, Z}, {Z, Z, Z, 1}}};
  const auto Zeros = MakeMesh({{-0.0f, 2, 5}, {0, 2, 5}, {-1e-45f, 2, 5}, {1e-45f, 2, 5}, {1e-40f, 2, 5}}, {{0, 1, 2}});
  for (bool Sse2 : kBothPaths) {
    TSimdPaths Paths(Sse2);
    Scene.FieldOfView = 45;
    Scene.AspectRatio = 1;
    Scene.Clear();
    Scene.AddMesh(*Zeros, IdentityMatrix, 0);
    Scene.Transform(View);
    std::vector<TVector4> Before;
    for (int I = 0; I < Scene.VertexCount(); ++I) Before.push_back(Scene.ViewVertex(I));
    Scene.Render(Narrow);
    const TExtended Focal = 1.0L / std::tan(static_cast<TExtended>(Scene.FieldOfView) * 0.5L);
    const double Sx = static_cast<double>(Focal * Scene.AspectRatio * 0.0f);
    for (int I = 0; I < Scene.VertexCount(); ++I) {
      const TVector4& V = Before[static_cast<std::size_t>(I)];
      const float Ex = Round32(static_cast<TExtended>(Sx) * V.X / V.Z + 0.0f);
      EXPECT_EQ(Bits(Scene.ViewVertex(I).X), Bits(Ex)) << "vertex " << I << " " << Sse2;
    }
  }
}

// Front faces of their own three vertices each, all over the canvas (so
// most overlap), or in cells of a grid apart from each other; normals at
// random, so that the light gives every corner its own colour.
std::unique_ptr<TFluxMesh4> MakeFrontFaces(std::mt19937& Rng, int Count, bool Apart) {
  std::uniform_real_distribution<float> X(-60, 60), Y(-40, 40), Size(4, 30), Unit(-1, 1);
  std::vector<TVector3> Vertices, Normals;
  std::vector<TFaceIndices> Faces;
  for (int K = 0; K < Count; ++K) {
    const float S = Apart ? 2.0f : Size(Rng);
    const TVector3 At = Apart ? TVector3{static_cast<float>(K % 20) * 5 - 50, static_cast<float>(K / 20) * 5 - 40, 40}
                              : TVector3{X(Rng), Y(Rng), 40};
    for (const TVector3& V : {At, TVector3{At.X, At.Y + S, At.Z}, TVector3{At.X + S, At.Y, At.Z}}) {
      Vertices.push_back(V);
      Normals.push_back({Unit(Rng), Unit(Rng), -1});
    }
    Faces.push_back({3 * K, 3 * K + 1, 3 * K + 2});
  }
  return MakeMesh(Vertices, Faces, Normals);
}

TEST_F(FluxScene, DepthOrderIsThePlainOneForKeysOfAnySpread) {
  // The faces' centre depths set outright: distinct keys over 2^s float
  // steps for s from 8 to 32, which the radix sort takes in one to four
  // digits, across zero and the infinities; a few keys shared by faces apart
  // from each other; a key of no number (either sign), which leaves it to
  // the quicksort; and -0 and +0, equal keys, on two faces that meet. The
  // view's zeros are negative so that -0 stays.
  constexpr std::uint32_t kMinusInfinity = 0x007FFFFFu, kPlusInfinity = 0xFF800000u;  // in float order
  const auto KeyOf = [](std::uint32_t Order) {
    const std::uint32_t Bits = (Order & 0x80000000u) ? Order ^ 0x80000000u : ~Order;
    float Key;
    std::memcpy(&Key, &Bits, sizeof Key);
    return Key;
  };
  std::mt19937 Rng(11);
  TEmuSurface Plain;
  Plain.SetSize(160, 100);
  Scene.Lights = TFluxLights{};
  Scene.Lights.Add(TFluxLight{Vector4(0, 0, -60), 0.1, 1000, 0x00FFFFFF, 0x00FFFFFF});
  constexpr float Z = -0.0f;
  const TMatrix4 View{{{1, Z, Z, Z}, {Z, 1, Z, Z}, {Z, Z, 1, Z}, {Z, Z, Z, 1}}};
  for (bool Sse2 : kBothPaths)
    for (int Spread = 8; Spread <= 37; ++Spread) {
      TSimdPaths Paths(Sse2);
      const bool Ties = Spread == 33 || Spread == 34, NoNumber = Spread == 35 || Spread == 36;
      const int Count = Spread == 37 ? 2 : 200;
      const auto Mesh = MakeFrontFaces(Rng, Count, Ties);
      const std::uint32_t Span = Spread >= 32 ? kPlusInfinity - kMinusInfinity : (1u << Spread) - 1;
      const std::uint32_t First =
          kMinusInfinity + static_cast<std::uint32_t>(Rng() % (kPlusInfinity - kMinusInfinity - Span + 1));
      std::vector<std::uint32_t> Orders;
      while (Orders.size() < static_cast<std::size_t>(Count)) {
        const std::uint32_t Order = First + (Ties ? static_cast<std::uint32_t>(Rng() % 5) * (Span / 4)
                                                  : static_cast<std::uint32_t>(Rng() % (std::uint64_t{Span} + 1)));
        if (Ties || std::find(Orders.begin(), Orders.end(), Order) == Orders.end()) Orders.push_back(Order);
      }
      if (Spread < 32) Orders[0] = First, Orders[1] = First + Span;
      for (int K = 0; K < Count; ++K) Mesh->FaceCentres.Items(K)->Z = KeyOf(Orders[static_cast<std::size_t>(K)]);
      for (int K = 7; NoNumber && K < Count; K += 40) Mesh->FaceCentres.Items(K)->Z = Spread == 35 ? kNaN : -kNaN;
      if (Spread == 37) {
        const TVector3 Corners[] = {{10, 10, 40}, {10, 30, 40}, {30, 10, 40}};
        for (int I = 0; I < 3; ++I) {
          const TVector3& C = Corners[I];
          *Mesh->Vertices.Items(I) = Vector4(C.X, C.Y, C.Z);
          *Mesh->Vertices.Items(3 + I) = Vector4(C.X + 2, C.Y + 1, C.Z);
        }
        // X and Y positive: their products with the view's -0 are -0 too.
        *Mesh->FaceCentres.Items(0) = Vector4(17, 17, -0.0f);
        *Mesh->FaceCentres.Items(1) = Vector4(19, 18, 0.0f);
      }
      Scene.Clear();
      Scene.AddMesh(*Mesh, View, 0x00C0A080);
      Scene.Transform(View);
      Canvas.Clear(kBlackOpaque);
      Plain.Clear(kBlackOpaque);
      Scene.Render(Canvas);
      straight::Scene({{Mesh.get(), View, 0x00C0A080}}, View, Scene.Lights, Scene.FieldOfView, Scene.AspectRatio,
                      Scene.ClipRect, Plain);
      ASSERT_EQ(std::memcmp(Canvas.Bits(), Plain.Bits(), 160 * 100 * 4), 0) << "spread " << Spread << " " << Sse2;
    }
}

TEST_F(FluxScene, DepthKeysRoundAsTheBatchTransform) {
  // Two faces on top of each other whose centres the batch transform puts
  // one float step apart, in the order a more exact transform would reverse:
  // the one drawn last shows which way the scene rounded its keys.
  TFluxMatrix View;
  View.LookAt(Vector4(30, 20, -150), OriginVector4, AxisYVector4);
  const TMatrix4& M = View.Matrix();
  std::mt19937 Rng(12);
  std::uniform_real_distribution<float> Coord(-20, 20), Nudge(-1e-5f, 1e-5f);
  auto Lower = MakeMesh({{-30, -30, 0}, {-30, 30, 0}, {30, -30, 0}}, {{0, 1, 2}});
  auto Upper = MakeMesh({{-30, -30, 0}, {-30, 30, 0}, {30, -30, 0}}, {{0, 1, 2}});
  TEmuSurface Plain;
  Plain.SetSize(160, 100);
  Scene.Lights = TFluxLights{};
  Scene.Lights.Add(FlatLight());
  int Pairs = 0;
  for (int Trial = 0; Trial < 200000 && Pairs < 10; ++Trial) {
    const TVector4 A = Vector4(Coord(Rng), Coord(Rng), Coord(Rng));
    const TVector4 Centres[2] = {A, Vector4(A.X + Nudge(Rng), A.Y + Nudge(Rng), A.Z + Nudge(Rng))};
    TVector4 Keys[2];
    TransformVectors(Centres, Keys, 1, M);
    const auto Exact = [&](const TVector4& C) {
      return (static_cast<double>(C.X) * M.M[0][2] + static_cast<double>(C.Y) * M.M[1][2]) +
             static_cast<double>(C.Z) * M.M[2][2] + M.M[3][2];
    };
    if (Keys[0].Z == Keys[1].Z || (Keys[0].Z < Keys[1].Z) == (Exact(Centres[0]) < Exact(Centres[1]))) continue;
    ++Pairs;
    *Lower->FaceCentres.Items(0) = Centres[0];
    *Upper->FaceCentres.Items(0) = Centres[1];
    for (bool Sse2 : kBothPaths) {
      TSimdPaths Paths(Sse2);
      Scene.Clear();
      Scene.AddMesh(*Lower, IdentityMatrix, 0x000000FF);
      Scene.AddMesh(*Upper, IdentityMatrix, 0x00FF0000);
      Scene.Transform(M);
      Canvas.Clear(kBlackOpaque);
      Plain.Clear(kBlackOpaque);
      Scene.Render(Canvas);
      straight::Scene({{Lower.get(), IdentityMatrix, 0x000000FF}, {Upper.get(), IdentityMatrix, 0x00FF0000}}, M,
                      Scene.Lights, Scene.FieldOfView, Scene.AspectRatio, Scene.ClipRect, Plain);
      ASSERT_EQ(std::memcmp(Canvas.Bits(), Plain.Bits(), 160 * 100 * 4), 0) << "pair " << Pairs << " " << Sse2;
    }
  }
  EXPECT_EQ(Pairs, 10);
}

TEST_F(FluxScene, FramesAreExactlyThoseOfThePlainPipeline) {
  std::mt19937 Rng(5);
  std::uniform_real_distribution<float> Unit(-1, 1);
  const auto Sphere = MakeSphere(24, 13, 18);
  const auto Grid = MakeGrid(10, 50);
  TEmuSurface Plain;
  Plain.SetSize(160, 100);
  TFluxMatrix World, View;
  for (int Frame = 0; Frame < 300; ++Frame) {
    TSimdPaths Paths(Frame % 2 == 0);
    const auto Soup = MakeSoup(Rng, 60);
    Scene.Lights = TFluxLights{};
    for (int I = 0, Count = 1 + static_cast<int>(Rng() % 3); I < Count; ++I)
      Scene.Lights.Add(TFluxLight{Vector4(400 * Unit(Rng), 400 * Unit(Rng), -400 + 200 * Unit(Rng)),
                                  Rng() % 4 ? 0.0 : 0.2, Rng() % 3 ? 4000.0f : 300.0f,
                                  static_cast<std::uint32_t>(Rng()), static_cast<std::uint32_t>(Rng())});
    std::vector<straight::TInstance> Instances;
    const auto Add = [&](const TFluxMesh4& Mesh, const TMatrix4& Transform) {
      const auto Color = static_cast<std::uint32_t>(Rng());
      Scene.AddMesh(Mesh, Transform, Color);
      Instances.push_back({&Mesh, Transform, Color});
    };
    Scene.Clear();
    for (int I = 0; I < 4; ++I) {
      World.LoadIdentity();
      World.Translate(50 * Unit(Rng), 30 * Unit(Rng), 40 * Unit(Rng));
      World.RotateY(3 * Unit(Rng));
      World.RotateX(3 * Unit(Rng));
      Add(*Sphere, World.Matrix());
    }
    // Two grids side by side at one depth, overlapping where the second is
    // shifted by part of a cell (equal keys that meet on screen, which the
    // quicksort orders), or one grid's width apart in every fourth frame.
    for (int I = 0; I < 2; ++I) {
      World.LoadIdentity();
      World.Translate(I * (Frame % 4 == 3 ? 52 : 2.5) + (Frame % 2) * 60, 0, 0);
      if (Frame % 3 == 0) World.RotateZ(Unit(Rng));
      Add(*Grid, World.Matrix());
    }
    Add(*Soup, IdentityMatrix);

    View.LookAt(Vector4(30 * Unit(Rng), 30 * Unit(Rng), -150 + 30 * Unit(Rng)), OriginVector4, AxisYVector4);
    Canvas.Clear(kBlackOpaque);
    Plain.Clear(kBlackOpaque);
    Scene.Transform(View.Matrix());
    Scene.Render(Canvas);
    straight::Scene(Instances, View.Matrix(), Scene.Lights, Scene.FieldOfView, Scene.AspectRatio, Scene.ClipRect,
                    Plain);
    ASSERT_EQ(std::memcmp(Canvas.Bits(), Plain.Bits(), 160 * 100 * 4), 0) << "frame " << Frame;
  }
}

}  // namespace
