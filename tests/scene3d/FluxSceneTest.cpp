#include <gtest/gtest.h>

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
  std::uint32_t bits;
  std::memcpy(&bits, &F, sizeof bits);
  return bits;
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
    int n = 0;
    for (int y = 0; y < Canvas.Height(); ++y)
      for (int x = 0; x < Canvas.Width(); ++x) n += Canvas.GetPixel(x, y) != 0;
    return n;
  }
  TFluxScene Scene;
  TEmuSurface Canvas;
};

TEST_F(FluxScene, EmptySceneDrawsNothing) {
  Scene.Clear();
  Frame();
  EXPECT_EQ(Written(), 0);
  // Filled but never transformed: nothing is visible yet.
  auto mesh = FrontTriangle(10);
  Scene.AddMesh(*mesh, IdentityMatrix, 0x00FFFFFF);
  Scene.Render(Canvas);
  EXPECT_EQ(Written(), 0);
}

TEST_F(FluxScene, WithoutLightsFrontFacesAreOpaqueBlackAndBackFacesVanish) {
  auto front = FrontTriangle(10);
  Scene.AddMesh(*front, IdentityMatrix, 0x00FFFFFF);
  Frame();
  EXPECT_TRUE(Scene.FaceVisible(0));
  EXPECT_EQ(Canvas.GetPixel(82, 48), kBlackOpaque);
  EXPECT_GT(Written(), 100);

  Canvas.Clear(0);
  auto back = MakeMesh({{0, 0, 10}, {5, 0, 10}, {0, 5, 10}}, {{0, 1, 2}});
  Scene.Clear();
  Scene.AddMesh(*back, IdentityMatrix, 0x00FFFFFF);
  Frame();
  EXPECT_FALSE(Scene.FaceVisible(0));
  EXPECT_EQ(Written(), 0);
}

TEST_F(FluxScene, NearCullingDropsFacesTouchingZOne) {
  struct Case {
    float Z0, Z12;
    bool Visible;
  } cases[] = {{1.0f, 5.0f, false}, {5.0f, 1.0f, false}, {0.5f, 5.0f, false}, {1.0001f, 1.0001f, true}};
  for (const Case& c : cases) {
    auto mesh = MakeMesh({{0, 0, c.Z0}, {0, 0.001f, c.Z12}, {0.001f, 0, c.Z12}}, {{0, 1, 2}});
    Scene.Clear();
    Scene.AddMesh(*mesh, IdentityMatrix, 0x00FFFFFF);
    Scene.Transform(IdentityMatrix);
    EXPECT_EQ(Scene.FaceVisible(0), c.Visible) << c.Z0 << " " << c.Z12;
  }
}

TEST_F(FluxScene, ProjectsThroughTheCanvasCentre) {
  auto mesh = MakeMesh({{0, 0, 1}, {0, 0, 7.5f}, {0, 0, 1000}, {10, 5, 20}, {3, 4, 0.5f}}, {});
  for (double aspect : {1.0, 0.875}) {
    Scene.Clear();
    Scene.AspectRatio = aspect;
    Scene.AddMesh(*mesh, IdentityMatrix, 0);
    // Render projects even with no faces; Transform needs one, so fill the
    // view positions through a visible face elsewhere.
    auto face = FrontTriangle(50);
    Scene.AddMesh(*face, IdentityMatrix, 0);
    Frame();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Scene.ViewVertex(i).X, 80.0f) << i;
      EXPECT_EQ(Scene.ViewVertex(i).Y, 50.0f) << i;
    }
    // cot(22.5 rad) x 80 x aspect, and -cot(22.5 rad) x 50.
    const double sx = aspect == 1.0 ? 143.4072789535443 : 125.48136908435127, sy = -89.6295493459652;
    EXPECT_FLOAT_EQ(Scene.ViewVertex(3).X, static_cast<float>(sx * 10 / 20 + 80));
    EXPECT_FLOAT_EQ(Scene.ViewVertex(3).Y, static_cast<float>(sy * 5 / 20 + 50));
    // In front of Z = 1 a vertex keeps its view-space X and Y.
    EXPECT_EQ(Scene.ViewVertex(4).X, 3.0f);
    EXPECT_EQ(Scene.ViewVertex(4).Y, 4.0f);
  }
}

TEST_F(FluxScene, InstancesReferToTheirOwnVertices) {
  auto mesh = FrontTriangle(10, 3);
  TFluxMatrix world;
  Scene.Lights.Add(FlatLight());
  Scene.AddMesh(*mesh, world.Matrix(), 0x000000FF);
  world.Translate(-5, -3, 0);
  Scene.AddMesh(*mesh, world.Matrix(), 0x00FF0000);
  EXPECT_EQ(Scene.VertexCount(), 6);
  EXPECT_EQ(Scene.FaceCount(), 2);
  Frame();
  // The first instance lies right of and above the centre, the second left
  // of and below it; each in its own colour.
  EXPECT_EQ(Canvas.GetPixel(84, 47) & 0x00FFFFFF, 0x000000FDu);
  EXPECT_EQ(Canvas.GetPixel(12, 72) & 0x00FFFFFF, 0x00FD0000u);
}

TEST_F(FluxScene, NearerFacesCoverFartherOnesWhateverTheOrderOfAdding) {
  auto nearFace = FrontTriangle(10, 4), farFace = FrontTriangle(20, 12);
  Scene.Lights.Add(FlatLight());
  for (bool nearFirst : {true, false}) {
    Scene.Clear();
    Canvas.Clear(0);
    if (nearFirst) Scene.AddMesh(*nearFace, IdentityMatrix, 0x0000FF00);
    Scene.AddMesh(*farFace, IdentityMatrix, 0x000000FF);
    if (!nearFirst) Scene.AddMesh(*nearFace, IdentityMatrix, 0x0000FF00);
    Frame();
    EXPECT_EQ(Canvas.GetPixel(82, 48) & 0x00FFFFFF, 0x0000FD00u) << nearFirst;
    EXPECT_EQ(Canvas.GetPixel(150, 48) & 0x00FFFFFF, 0x000000FDu) << nearFirst;
  }
}

TEST_F(FluxScene, OnlyVerticesOfVisibleFacesAreLit) {
  auto mesh =
      MakeMesh({{0, 0, 10}, {0, 5, 10}, {5, 0, 10}, {20, 0, 10}, {25, 0, 10}, {20, 5, 10}}, {{0, 1, 2}, {3, 4, 5}});
  Scene.Lights.Add(FlatLight());
  Scene.AddMesh(*mesh, IdentityMatrix, 0x00808080);
  Scene.Transform(IdentityMatrix);
  EXPECT_TRUE(Scene.FaceVisible(0));
  EXPECT_FALSE(Scene.FaceVisible(1));
  EXPECT_EQ(Scene.VertexColor(0), 0x007E7E7Eu);
  EXPECT_EQ(Scene.VertexColor(3), 0x00808080u);
}

TEST_F(FluxScene, LightingUsesWorldSpaceAndTurnedNormals) {
  // The normal (0, 0, -1) turned half a turn about Y faces +Z; a light on
  // that side lights it only when the world matrix is applied to normals.
  auto mesh = FrontTriangle(0, 1);
  TFluxMatrix world;
  world.RotateY(std::numbers::pi);
  world.Translate(0, 0, 100);
  Scene.Lights.Add(TFluxLight{Vector4(0, 0, 150), 0, 100, 0x00FFFFFF, 0});
  Scene.AddMesh(*mesh, world.Matrix(), 0x00FFFFFF);
  TFluxMatrix view;
  view.LookAt(Vector4(0, 0, 200), OriginVector4, AxisYVector4);
  Scene.Transform(view.Matrix());
  ASSERT_TRUE(Scene.FaceVisible(0));
  EXPECT_EQ(Scene.VertexColor(0), 0x00FDFDFDu);
}

TEST_F(FluxScene, StopsAddingAtCapacityAndRejectsInconsistentMeshes) {
  auto big = std::make_unique<TFluxMesh4>("big");
  for (int i = 0; i < TFluxScene::kMaxVertices - 1; ++i) {
    big->Vertices.Add(Vector4(0, 0, 10));
    big->Normals.Add(Vector4(0, 0, -1));
  }
  auto tri = FrontTriangle(10);
  Scene.AddMesh(*big, IdentityMatrix, 0);  // odd: fills the buffer with its spare
  EXPECT_EQ(Scene.VertexCount(), TFluxScene::kMaxVertices - 1);
  Scene.AddMesh(*tri, IdentityMatrix, 0);
  EXPECT_EQ(Scene.VertexCount(), TFluxScene::kMaxVertices - 1);
  EXPECT_EQ(Scene.FaceCount(), 0);
  Scene.Clear();

  auto badIndex = MakeMesh({{0, 0, 10}, {0, 5, 10}, {5, 0, 10}}, {{0, 1, 3}});
  auto negativeIndex = MakeMesh({{0, 0, 10}, {0, 5, 10}, {5, 0, 10}}, {{0, -1, 2}});
  auto fewNormals = FrontTriangle(10);
  fewNormals->Normals.Clear();
  auto fewCentres = FrontTriangle(10);
  fewCentres->FaceCentres.Clear();
  for (const TFluxMesh4* mesh : {badIndex.get(), negativeIndex.get(), fewNormals.get(), fewCentres.get()}) {
    Scene.AddMesh(*mesh, IdentityMatrix, 0);
    EXPECT_EQ(Scene.VertexCount(), 0);
    EXPECT_EQ(Scene.FaceCount(), 0);
  }
  Scene.AddMesh(*tri, IdentityMatrix, 0);
  EXPECT_EQ(Scene.FaceCount(), 1);
}

TEST_F(FluxScene, ClipsToClipRectAndToTheTargetSize) {
  // Kept within a few hundred pixels: the 24.8 edge products are 32-bit.
  auto wall = MakeMesh({{-20, -20, 10}, {-20, 40, 10}, {40, -20, 10}}, {{0, 1, 2}});
  struct Case {
    TRect Clip;
    int Width, Height;
    TRect Expected;
  } cases[] = {
      {{0, 0, 160, 100}, 160, 100, {0, 0, 160, 100}},
      {{20, 10, 60, 40}, 160, 100, {20, 10, 60, 40}},
      {{0, 0, 160, 100}, 40, 30, {0, 0, 40, 30}},
      {{-10, -10, 500, 500}, 50, 20, {0, 0, 50, 20}},
  };
  for (const Case& c : cases) {
    TEmuSurface target;
    target.SetSize(c.Width, c.Height);
    Scene.Clear();
    Scene.ClipRect = c.Clip;
    Scene.AddMesh(*wall, IdentityMatrix, 0);
    Scene.Transform(IdentityMatrix);
    Scene.Render(target);
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) {
        const bool inside =
            x >= c.Expected.Left && x < c.Expected.Right && y >= c.Expected.Top && y < c.Expected.Bottom;
        ASSERT_EQ(target.GetPixel(x, y), inside ? kBlackOpaque : 0u) << x << "," << y;
      }
  }
}

// A lit sphere, the light up and to the left in front of it. Set
// Q9_SCENE_PNG to a file name to keep the picture.
TEST_F(FluxScene, LitSphereHasASilhouetteAGradientAndAHighlight) {
  auto sphere = MakeSphere(20, 11, 40);
  Scene.Lights.Add(TFluxLight{Vector4(-60, 60, -80), 0.05, 400, 0x00FFD0A0, 0x00FFFFFF});
  TFluxMatrix view;
  view.LookAt(Vector4(0, 0, -100), OriginVector4, AxisYVector4);
  Scene.AddMesh(*sphere, IdentityMatrix, 0x00C0C0FF);
  Scene.Transform(view.Matrix());
  Canvas.Clear(kBlackOpaque);
  Scene.Render(Canvas);
  if (const char* file = std::getenv("Q9_SCENE_PNG")) {
    EXPECT_TRUE(WritePng(file, Canvas.Width(), Canvas.Height(), Canvas.Bits(), Canvas.Width()));
  }
  const auto brightness = [&](int x, int y) {
    const std::uint32_t p = Canvas.GetPixel(x, y);
    return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
  };
  // Radius 40 at distance 100: about 0.44 x the focal scale, 40 pixels tall.
  EXPECT_EQ(brightness(80, 50 - 50), 0);
  EXPECT_EQ(brightness(5, 50), 0);
  EXPECT_EQ(brightness(155, 50), 0);
  EXPECT_GT(brightness(80, 50), 0);
  EXPECT_GT(brightness(62, 32), brightness(80, 50));
  EXPECT_GT(brightness(80, 50), brightness(98, 68));
  int brightest = 0, bx = 0, by = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x)
      if (brightness(x, y) > brightest) brightest = brightness(x, y), bx = x, by = y;
  EXPECT_GT(brightest, 600);
  EXPECT_LT(bx, 80);
  EXPECT_LT(by, 50);
}

// A square of Cells x Cells cells in the plane Z = 0, facing -Z: every face
// centre has the same depth until the square is turned.
std::unique_ptr<TFluxMesh4> MakeGrid(int Cells, float Size) {
  std::vector<TVector3> vertices;
  std::vector<TFaceIndices> faces;
  for (int j = 0; j <= Cells; ++j)
    for (int i = 0; i <= Cells; ++i)
      vertices.push_back({Size * static_cast<float>(i) / static_cast<float>(Cells) - Size / 2,
                          Size * static_cast<float>(j) / static_cast<float>(Cells) - Size / 2, 0});
  const auto at = [&](int i, int j) { return j * (Cells + 1) + i; };
  for (int j = 0; j < Cells; ++j)
    for (int i = 0; i < Cells; ++i) {
      faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
      faces.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  return MakeMesh(vertices, faces);
}

// Triangles of either winding, some reaching behind the near plane.
std::unique_ptr<TFluxMesh4> MakeSoup(std::mt19937& Rng, int Count) {
  std::uniform_real_distribution<float> xy(-60, 60), z(-5, 60), unit(-1, 1);
  std::vector<TVector3> vertices, normals;
  std::vector<TFaceIndices> faces;
  for (int k = 0; k < Count; ++k) {
    const TVector3 centre{xy(Rng), xy(Rng), z(Rng)};
    for (int i = 0; i < 3; ++i) {
      vertices.push_back({centre.X + 8 * unit(Rng), centre.Y + 8 * unit(Rng), centre.Z + 3 * unit(Rng)});
      normals.push_back({unit(Rng), unit(Rng), unit(Rng)});
    }
    faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
  }
  return MakeMesh(vertices, faces, normals);
}

TEST_F(FluxScene, CullingDecidesNearlyEdgeOnFacesAsTheExtendedForm) {
  // Faces whose plane passes within a hair of the camera, or whose corners
  // nearly line up: the sign of the test is then a matter of the last bits.
  // One in ten is so small that the products of its sides underflow.
  std::mt19937 rng(6);
  std::uniform_real_distribution<float> coord(-50, 50), depth(2, 80), share(0.2f, 1.0f), hair(-1e-3f, 1e-3f);
  std::vector<TVector3> vertices;
  std::vector<TFaceIndices> faces;
  for (int k = 0; k < 20000; ++k) {
    const TVector3 a{coord(rng), coord(rng), depth(rng)}, b{coord(rng), coord(rng), depth(rng)};
    const float u = share(rng), v = k % 4 ? share(rng) : 1 - u;
    const TVector3 c{u * a.X + v * b.X + hair(rng), u * a.Y + v * b.Y + hair(rng), u * a.Z + v * b.Z};
    for (const TVector3& p : {a, b, c}) vertices.push_back(k % 10 ? p : TVector3{p.X * 1e-21f, p.Y * 1e-21f, 2});
    faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
  }
  const auto soup = MakeMesh(vertices, faces);
  for (bool sse2 : kBothPaths) {
    TSimdPaths paths(sse2);
    Scene.Clear();
    Scene.AddMesh(*soup, IdentityMatrix, 0);
    Scene.Transform(IdentityMatrix);
    int away = 0;
    for (int k = 0; k < Scene.FaceCount(); ++k) {
      const TVector3 p0 = XYZ(Scene.ViewVertex(3 * k)), p1 = XYZ(Scene.ViewVertex(3 * k + 1)),
                     p2 = XYZ(Scene.ViewVertex(3 * k + 2));
      const bool facesAway = straight::Dot(p2, straight::Cross(straight::Sub(p2, p0), straight::Sub(p2, p1))) > 0.0f;
      away += facesAway;
      ASSERT_EQ(Scene.FaceVisible(k), !facesAway && std::min({p0.Z, p1.Z, p2.Z}) > 1.0f) << "face " << k << " " << sse2;
    }
    EXPECT_GT(away, 1000);
    EXPECT_LT(away, 19000);
  }
}

TEST_F(FluxScene, CullingOfFacesWithExtremeCornersIsThePlainOne) {
  // Corners at no number, at infinity, beyond the float range of the cross
  // product, on the near plane and in one point; faces in pairs and one
  // alone, as the scene takes them.
  const std::vector<TVector3> corners[] = {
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
  std::vector<TVector3> vertices;
  std::vector<TFaceIndices> faces;
  for (const auto& face : corners) {
    for (const TVector3& v : face) vertices.push_back(v);
    const int at = static_cast<int>(vertices.size()) - 3;
    faces.push_back({at, at + 1, at + 2});
  }
  // The frame before puts plain corners where the extreme ones go: a face
  // drawn with a corner of no depth shows that corner as it is, not the one
  // from before.
  std::vector<TVector3> tame = vertices;
  for (TVector3& v : tame)
    if (!std::isfinite(v.Z)) v = {v.X - 20, v.Y + 20, 30};
  Scene.Lights.Add(FlatLight());
  TEmuSurface plain;
  plain.SetSize(160, 100);
  for (bool sse2 : kBothPaths)
    for (std::size_t count : {faces.size(), faces.size() - 1}) {
      TSimdPaths paths(sse2);
      const std::vector<TFaceIndices> some(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(count));
      const auto before = MakeMesh(tame, some), mesh = MakeMesh(vertices, some);
      Scene.Clear();
      Scene.AddMesh(*before, IdentityMatrix, 0x00FFFFFF);
      Frame();
      Scene.Clear();
      Scene.AddMesh(*mesh, IdentityMatrix, 0x00FFFFFF);
      Scene.Transform(IdentityMatrix);
      for (int k = 0; k < Scene.FaceCount(); ++k) {
        const TVector3 p0 = XYZ(Scene.ViewVertex(3 * k)), p1 = XYZ(Scene.ViewVertex(3 * k + 1)),
                       p2 = XYZ(Scene.ViewVertex(3 * k + 2));
        const bool away = straight::Dot(p2, straight::Cross(straight::Sub(p2, p0), straight::Sub(p2, p1))) > 0.0f;
        EXPECT_EQ(Scene.FaceVisible(k), !away && std::min({p2.Z, p0.Z, p1.Z}) > 1.0f)
            << "face " << k << " of " << count << " " << sse2;
      }
      Canvas.Clear(kBlackOpaque);
      plain.Clear(kBlackOpaque);
      Scene.Render(Canvas);
      straight::Scene({{mesh.get(), IdentityMatrix, 0x00FFFFFF}}, IdentityMatrix, Scene.Lights, Scene.FieldOfView,
                      Scene.AspectRatio, Scene.ClipRect, plain);
      EXPECT_EQ(std::memcmp(Canvas.Bits(), plain.Bits(), 160 * 100 * 4), 0) << count << " " << sse2;
    }
}

TEST_F(FluxScene, ProjectionRoundsAsTheExtendedForm) {
  // Points all over the view, the left edge of the screen included, where
  // the sum cancels.
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> depth(1, 300), spread(-1.2f, 1.2f);
  std::vector<TVector3> vertices;
  std::vector<TFaceIndices> faces;
  for (int k = 0; k < 30000; ++k) {
    const float z = depth(rng);
    vertices.push_back({spread(rng) * z * 0.56f, spread(rng) * z * 0.56f, z});
    if (k % 3 == 2) faces.push_back({k - 2, k - 1, k});
  }
  const auto cloud = MakeMesh(vertices, faces);
  for (bool sse2 : kBothPaths) {
    TSimdPaths paths(sse2);
    Scene.Clear();
    Scene.AddMesh(*cloud, IdentityMatrix, 0);
    Scene.Transform(IdentityMatrix);
    Scene.Render(Canvas);
    const TExtended focal = 1.0L / std::tan(static_cast<TExtended>(Scene.FieldOfView) * 0.5L);
    const double sx = static_cast<double>(focal * Scene.AspectRatio * 80.0f), sy = static_cast<double>(-focal * 50.0f);
    for (int i = 0; i < Scene.VertexCount(); ++i) {
      const TVector3& v = vertices[static_cast<std::size_t>(i)];
      const TVector4& p = Scene.ViewVertex(i);
      ASSERT_EQ(p.X, Round32(static_cast<TExtended>(sx) * v.X / v.Z + 80.0f)) << i << " " << sse2;
      ASSERT_EQ(p.Y, Round32(static_cast<TExtended>(sy) * v.Y / v.Z + 50.0f)) << i << " " << sse2;
    }
  }
}

TEST_F(FluxScene, ProjectionRoundsAsTheExtendedFormNearHalfwayPoints) {
  // Each frame's scales put its first vertex within a few double ulps of a
  // point halfway between two floats on screen in X, Y or both, where the
  // double sum alone cannot tell which way the extended one rounds; near the
  // left and top edges the sum cancels. The other vertices hold special
  // values.
  const std::vector<TVector3> special = {{0, -0.0f, 7},    {-0.0f, 0, kInf}, {3, -4, kInf},      {kInf, 1, kInf},
                                         {-kInf, 2, 5},    {kNaN, 2, 5},     {3e38f, -3e38f, 1}, {1e-45f, -1e-45f, 1},
                                         {80, -50, 1e38f}, {5, 5, 1}};
  std::mt19937 rng(10);
  std::uniform_real_distribution<double> share(0, 1), depth(1, 300), coord(0.01, 60);
  // A point halfway between two floats, or a quarter of the way, which the
  // double sum decides.
  const auto target = [&](double Span, bool Edge, bool Halfway) {
    const float f = static_cast<float>(share(rng) * Span * (Edge ? 0.01 : 1.0));
    const double low = f, high = std::nextafter(f, kInf);
    return Halfway ? (low + high) / 2 : (3 * low + high) / 4;
  };
  int doubleMisses = 0;
  for (bool sse2 : kBothPaths) {
    TSimdPaths paths(sse2);
    for (int frame = 0; frame < 3000; ++frame) {
      const double hx = target(160, frame % 4 == 0, frame % 3 != 1), hy = target(100, frame % 4 == 1, frame % 3 != 2);
      const float z = static_cast<float>(depth(rng));
      const float x = static_cast<float>(std::copysign(coord(rng), hx - 80));
      const float y = static_cast<float>(std::copysign(coord(rng), 50 - hy));
      // sy = -focal x 50 and sx = focal x aspect x 80 hit their targets to
      // within a few ulps.
      const TExtended focalTarget = (50 - static_cast<TExtended>(hy)) * z / (static_cast<TExtended>(y) * 50);
      Scene.FieldOfView = static_cast<double>(2 * std::atan(1 / focalTarget));
      const TExtended focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(Scene.FieldOfView) * 0.5L));
      Scene.AspectRatio =
          static_cast<double>((static_cast<TExtended>(hx) - 80) * z / (static_cast<TExtended>(x) * focal * 80));
      const double sx = static_cast<double>(focal * Scene.AspectRatio * 80.0f),
                   sy = static_cast<double>(-focal * 50.0f);

      std::vector<TVector3> vertices{{x, y, z}};
      vertices.insert(vertices.end(), special.begin(), special.end());
      const auto mesh = MakeMesh(vertices, {{0, 1, 2}});
      Scene.Clear();
      Scene.AddMesh(*mesh, IdentityMatrix, 0);
      Scene.Transform(IdentityMatrix);
      std::vector<TVector4> view;  // the identity turns infinities into no numbers
      for (int i = 0; i < Scene.VertexCount(); ++i) view.push_back(Scene.ViewVertex(i));
      Scene.Render(Canvas);
      for (int i = 0; i < Scene.VertexCount(); ++i) {
        const TVector4& v = view[static_cast<std::size_t>(i)];
        if (!(v.Z >= 1)) continue;
        const TVector4& p = Scene.ViewVertex(i);
        const float ex = Round32(static_cast<TExtended>(sx) * v.X / v.Z + 80.0f);
        const float ey = Round32(static_cast<TExtended>(sy) * v.Y / v.Z + 50.0f);
        ASSERT_TRUE(SameFloat(p.X, ex)) << "frame " << frame << " vertex " << i << ": " << p.X << " " << ex << " "
                                        << sse2;
        ASSERT_TRUE(SameFloat(p.Y, ey)) << "frame " << frame << " vertex " << i << ": " << p.Y << " " << ey << " "
                                        << sse2;
        if (i == 0)
          doubleMisses +=
              (static_cast<float>(sx * v.X / v.Z + 80.0f) != ex) + (static_cast<float>(sy * v.Y / v.Z + 50.0f) != ey);
      }
    }
  }
  // The cases are hard: the double sum alone would round many of them wrong.
  EXPECT_GT(doubleMisses, 2000);

  // On a canvas of no width the centre is 0, and a sum of zero keeps the
  // extended form's sign; the view's zeros are negative so that -0 stays.
  TEmuSurface narrow;
  narrow.SetSize(0, 100);
  constexpr float z = -0.0f;
  const TMatrix4 view{{{1, z, z, z}, {z, 1, z, z}, {z, z, 1, z}, {z, z, z, 1}}};
  const auto zeros = MakeMesh({{-0.0f, 2, 5}, {0, 2, 5}, {-1e-45f, 2, 5}, {1e-45f, 2, 5}, {1e-40f, 2, 5}}, {{0, 1, 2}});
  for (bool sse2 : kBothPaths) {
    TSimdPaths paths(sse2);
    Scene.FieldOfView = 45;
    Scene.AspectRatio = 1;
    Scene.Clear();
    Scene.AddMesh(*zeros, IdentityMatrix, 0);
    Scene.Transform(view);
    std::vector<TVector4> before;
    for (int i = 0; i < Scene.VertexCount(); ++i) before.push_back(Scene.ViewVertex(i));
    Scene.Render(narrow);
    const TExtended focal = 1.0L / std::tan(static_cast<TExtended>(Scene.FieldOfView) * 0.5L);
    const double sx = static_cast<double>(focal * Scene.AspectRatio * 0.0f);
    for (int i = 0; i < Scene.VertexCount(); ++i) {
      const TVector4& v = before[static_cast<std::size_t>(i)];
      const float ex = Round32(static_cast<TExtended>(sx) * v.X / v.Z + 0.0f);
      EXPECT_EQ(Bits(Scene.ViewVertex(i).X), Bits(ex)) << "vertex " << i << " " << sse2;
    }
  }
}

// Front faces of their own three vertices each, all over the canvas (so
// most overlap), or in cells of a grid apart from each other; normals at
// random, so that the light gives every corner its own colour.
std::unique_ptr<TFluxMesh4> MakeFrontFaces(std::mt19937& Rng, int Count, bool Apart) {
  std::uniform_real_distribution<float> x(-60, 60), y(-40, 40), size(4, 30), unit(-1, 1);
  std::vector<TVector3> vertices, normals;
  std::vector<TFaceIndices> faces;
  for (int k = 0; k < Count; ++k) {
    const float s = Apart ? 2.0f : size(Rng);
    const TVector3 at = Apart ? TVector3{static_cast<float>(k % 20) * 5 - 50, static_cast<float>(k / 20) * 5 - 40, 40}
                              : TVector3{x(Rng), y(Rng), 40};
    for (const TVector3& v : {at, TVector3{at.X, at.Y + s, at.Z}, TVector3{at.X + s, at.Y, at.Z}}) {
      vertices.push_back(v);
      normals.push_back({unit(Rng), unit(Rng), -1});
    }
    faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
  }
  return MakeMesh(vertices, faces, normals);
}

TEST_F(FluxScene, DepthOrderIsThePlainOneForKeysOfAnySpread) {
  // The faces' centre depths set outright: distinct keys over 2^s float
  // steps for s from 8 to 32, which the radix sort takes in one to four
  // digits, across zero and the infinities; a few keys shared by faces apart
  // from each other; a key of no number (either sign), which leaves it to
  // the quicksort; and -0 and +0, equal keys, on two faces that meet. The
  // view's zeros are negative so that -0 stays.
  constexpr std::uint32_t kMinusInfinity = 0x007FFFFFu, kPlusInfinity = 0xFF800000u;  // in float order
  const auto keyOf = [](std::uint32_t Order) {
    const std::uint32_t bits = (Order & 0x80000000u) ? Order ^ 0x80000000u : ~Order;
    float key;
    std::memcpy(&key, &bits, sizeof key);
    return key;
  };
  std::mt19937 rng(11);
  TEmuSurface plain;
  plain.SetSize(160, 100);
  Scene.Lights = TFluxLights{};
  Scene.Lights.Add(TFluxLight{Vector4(0, 0, -60), 0.1, 1000, 0x00FFFFFF, 0x00FFFFFF});
  constexpr float z = -0.0f;
  const TMatrix4 view{{{1, z, z, z}, {z, 1, z, z}, {z, z, 1, z}, {z, z, z, 1}}};
  for (bool sse2 : kBothPaths)
    for (int spread = 8; spread <= 37; ++spread) {
      TSimdPaths paths(sse2);
      const bool ties = spread == 33 || spread == 34, noNumber = spread == 35 || spread == 36;
      const int count = spread == 37 ? 2 : 200;
      const auto mesh = MakeFrontFaces(rng, count, ties);
      const std::uint32_t span = spread >= 32 ? kPlusInfinity - kMinusInfinity : (1u << spread) - 1;
      const std::uint32_t first =
          kMinusInfinity + static_cast<std::uint32_t>(rng() % (kPlusInfinity - kMinusInfinity - span + 1));
      std::vector<std::uint32_t> orders;
      while (orders.size() < static_cast<std::size_t>(count)) {
        const std::uint32_t order = first + (ties ? static_cast<std::uint32_t>(rng() % 5) * (span / 4)
                                                  : static_cast<std::uint32_t>(rng() % (std::uint64_t{span} + 1)));
        if (ties || std::find(orders.begin(), orders.end(), order) == orders.end()) orders.push_back(order);
      }
      if (spread < 32) orders[0] = first, orders[1] = first + span;
      for (int k = 0; k < count; ++k) mesh->FaceCentres.Items(k)->Z = keyOf(orders[static_cast<std::size_t>(k)]);
      for (int k = 7; noNumber && k < count; k += 40) mesh->FaceCentres.Items(k)->Z = spread == 35 ? kNaN : -kNaN;
      if (spread == 37) {
        const TVector3 corners[] = {{10, 10, 40}, {10, 30, 40}, {30, 10, 40}};
        for (int i = 0; i < 3; ++i) {
          const TVector3& c = corners[i];
          *mesh->Vertices.Items(i) = Vector4(c.X, c.Y, c.Z);
          *mesh->Vertices.Items(3 + i) = Vector4(c.X + 2, c.Y + 1, c.Z);
        }
        // X and Y positive: their products with the view's -0 are -0 too.
        *mesh->FaceCentres.Items(0) = Vector4(17, 17, -0.0f);
        *mesh->FaceCentres.Items(1) = Vector4(19, 18, 0.0f);
      }
      Scene.Clear();
      Scene.AddMesh(*mesh, view, 0x00C0A080);
      Scene.Transform(view);
      Canvas.Clear(kBlackOpaque);
      plain.Clear(kBlackOpaque);
      Scene.Render(Canvas);
      straight::Scene({{mesh.get(), view, 0x00C0A080}}, view, Scene.Lights, Scene.FieldOfView, Scene.AspectRatio,
                      Scene.ClipRect, plain);
      ASSERT_EQ(std::memcmp(Canvas.Bits(), plain.Bits(), 160 * 100 * 4), 0) << "spread " << spread << " " << sse2;
    }
}

TEST_F(FluxScene, DepthKeysRoundAsTheBatchTransform) {
  // Two faces on top of each other whose centres the batch transform puts
  // one float step apart, in the order a more exact transform would reverse:
  // the one drawn last shows which way the scene rounded its keys.
  TFluxMatrix view;
  view.LookAt(Vector4(30, 20, -150), OriginVector4, AxisYVector4);
  const TMatrix4& m = view.Matrix();
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> coord(-20, 20), nudge(-1e-5f, 1e-5f);
  auto lower = MakeMesh({{-30, -30, 0}, {-30, 30, 0}, {30, -30, 0}}, {{0, 1, 2}});
  auto upper = MakeMesh({{-30, -30, 0}, {-30, 30, 0}, {30, -30, 0}}, {{0, 1, 2}});
  TEmuSurface plain;
  plain.SetSize(160, 100);
  Scene.Lights = TFluxLights{};
  Scene.Lights.Add(FlatLight());
  int pairs = 0;
  for (int trial = 0; trial < 200000 && pairs < 10; ++trial) {
    const TVector4 a = Vector4(coord(rng), coord(rng), coord(rng));
    const TVector4 centres[2] = {a, Vector4(a.X + nudge(rng), a.Y + nudge(rng), a.Z + nudge(rng))};
    TVector4 keys[2];
    TransformVectors(centres, keys, 1, m);
    const auto exact = [&](const TVector4& C) {
      return (static_cast<double>(C.X) * m.M[0][2] + static_cast<double>(C.Y) * m.M[1][2]) +
             static_cast<double>(C.Z) * m.M[2][2] + m.M[3][2];
    };
    if (keys[0].Z == keys[1].Z || (keys[0].Z < keys[1].Z) == (exact(centres[0]) < exact(centres[1]))) continue;
    ++pairs;
    *lower->FaceCentres.Items(0) = centres[0];
    *upper->FaceCentres.Items(0) = centres[1];
    for (bool sse2 : kBothPaths) {
      TSimdPaths paths(sse2);
      Scene.Clear();
      Scene.AddMesh(*lower, IdentityMatrix, 0x000000FF);
      Scene.AddMesh(*upper, IdentityMatrix, 0x00FF0000);
      Scene.Transform(m);
      Canvas.Clear(kBlackOpaque);
      plain.Clear(kBlackOpaque);
      Scene.Render(Canvas);
      straight::Scene({{lower.get(), IdentityMatrix, 0x000000FF}, {upper.get(), IdentityMatrix, 0x00FF0000}}, m,
                      Scene.Lights, Scene.FieldOfView, Scene.AspectRatio, Scene.ClipRect, plain);
      ASSERT_EQ(std::memcmp(Canvas.Bits(), plain.Bits(), 160 * 100 * 4), 0) << "pair " << pairs << " " << sse2;
    }
  }
  EXPECT_EQ(pairs, 10);
}

TEST_F(FluxScene, FramesAreExactlyThoseOfThePlainPipeline) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1, 1);
  const auto sphere = MakeSphere(24, 13, 18);
  const auto grid = MakeGrid(10, 50);
  TEmuSurface plain;
  plain.SetSize(160, 100);
  TFluxMatrix world, view;
  for (int frame = 0; frame < 300; ++frame) {
    TSimdPaths paths(frame % 2 == 0);
    const auto soup = MakeSoup(rng, 60);
    Scene.Lights = TFluxLights{};
    for (int i = 0, count = 1 + static_cast<int>(rng() % 3); i < count; ++i)
      Scene.Lights.Add(TFluxLight{Vector4(400 * unit(rng), 400 * unit(rng), -400 + 200 * unit(rng)),
                                  rng() % 4 ? 0.0 : 0.2, rng() % 3 ? 4000.0f : 300.0f,
                                  static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng())});
    std::vector<straight::TInstance> instances;
    const auto add = [&](const TFluxMesh4& Mesh, const TMatrix4& World) {
      const auto color = static_cast<std::uint32_t>(rng());
      Scene.AddMesh(Mesh, World, color);
      instances.push_back({&Mesh, World, color});
    };
    Scene.Clear();
    for (int i = 0; i < 4; ++i) {
      world.LoadIdentity();
      world.Translate(50 * unit(rng), 30 * unit(rng), 40 * unit(rng));
      world.RotateY(3 * unit(rng));
      world.RotateX(3 * unit(rng));
      add(*sphere, world.Matrix());
    }
    // Two grids side by side at one depth, overlapping where the second is
    // shifted by part of a cell (equal keys that meet on screen, which the
    // quicksort orders), or one grid's width apart in every fourth frame.
    for (int i = 0; i < 2; ++i) {
      world.LoadIdentity();
      world.Translate(i * (frame % 4 == 3 ? 52 : 2.5) + (frame % 2) * 60, 0, 0);
      if (frame % 3 == 0) world.RotateZ(unit(rng));
      add(*grid, world.Matrix());
    }
    add(*soup, IdentityMatrix);

    view.LookAt(Vector4(30 * unit(rng), 30 * unit(rng), -150 + 30 * unit(rng)), OriginVector4, AxisYVector4);
    Canvas.Clear(kBlackOpaque);
    plain.Clear(kBlackOpaque);
    Scene.Transform(view.Matrix());
    Scene.Render(Canvas);
    straight::Scene(instances, view.Matrix(), Scene.Lights, Scene.FieldOfView, Scene.AspectRatio, Scene.ClipRect,
                    plain);
    ASSERT_EQ(std::memcmp(Canvas.Bits(), plain.Bits(), 160 * 100 * 4), 0) << "frame " << frame;
  }
}

}  // namespace
