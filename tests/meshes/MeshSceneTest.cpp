// The meshes through the demo's own scene: seen from any side, the faces the
// back-face cull keeps are the outside ones, and a light at the eye lights
// them through their normals.
#include "MeshChecks.h"
#include "MeshRecords.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxMatrix.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/FluxScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using meshes::TVec3;

struct TPrepared {
  std::string Key;
  std::unique_ptr<TFluxMesh4> Mesh;
  meshcheck::TStoredMesh Stored;
};

const std::vector<TPrepared>& Prepared() {
  static const std::vector<TPrepared> All = [] {
    std::vector<TPrepared> P;
    for (const auto& [Key, Bytes] : BuildMeshRecords()) {
      TMemoryStreamEx S;
      S.Write(Bytes.data(), Bytes.size());
      S.Rewind();
      TFluxMesh Mesh;
      if (!Mesh.LoadFromStream(S)) throw std::runtime_error("cannot load " + Key);
      auto M4 = std::make_unique<TFluxMesh4>(Key);
      M4->ConvertFrom(Mesh);
      P.push_back({Key, std::move(M4), meshcheck::FromLoaded(Mesh)});
    }
    return P;
  }();
  return All;
}

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kBright = 30;  // a channel at least this bright counts as lit

int Brightest(std::uint32_t C) { return std::max({(C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF}); }

TEST(MeshScene, CullKeepsTheOutsideAndTheLightAtTheEyeReachesIt) {
  // Eye directions: the axes (none straight along Y, which the up vector
  // cannot take) and a few skew ones.
  const TVec3 Directions[] = {{0, 0, -1},    {0, 0, 1},       {1, 0, 0},        {-1, 0, 0},
                              {0.3, 1, 0.2}, {-0.2, -1, 0.3}, {0.6, -0.5, -0.7}};
  TFluxScene Scene;
  TFluxLight Light;
  Light.Range = 40000.0f;
  Light.Color = kWhite;
  Light.HighlightColor = kWhite;
  Scene.Lights.Add(Light);
  TFluxMatrix View;
  TEmuSurface Canvas;
  Canvas.SetSize(160, 100);
  for (const TPrepared& P : Prepared()) {
    SCOPED_TRACE(P.Key);
    const meshcheck::TStoredMesh& M = P.Stored;
    double Radius = 0;
    for (const TVec3& V : M.Positions) Radius = std::max(Radius, meshes::Length(V));
    for (const TVec3& D : Directions) {
      SCOPED_TRACE(testing::Message() << "from " << D.X << ", " << D.Y << ", " << D.Z);
      const TVec3 Eye = meshes::Normalized(D) * (3 * Radius);
      const TVector4 Eye4 = Vector4(static_cast<float>(Eye.X), static_cast<float>(Eye.Y), static_cast<float>(Eye.Z));
      Scene.Lights.Items(0)->Position = Eye4;
      View.LookAt(Eye4, OriginVector4, AxisYVector4);
      Scene.Clear();
      Scene.AddMesh(*P.Mesh, IdentityMatrix, kWhite);
      Scene.Transform(View.Matrix());
      int Shown = 0, Dark = 0;
      for (std::size_t F = 0; F < M.Faces.size(); ++F) {
        const auto& T = M.Faces[F];
        const TVec3 N = meshes::Normalized(
            meshes::Cross(M.Positions[T[1]] - M.Positions[T[0]], M.Positions[T[2]] - M.Positions[T[0]]));
        const TVec3 ToEye = meshes::Normalized(Eye - M.Centres[F]);
        const double Facing = meshes::Dot(N, ToEye);
        const bool Visible = Scene.FaceVisible(static_cast<std::int32_t>(F));
        // Faces nearly edge-on may go either way with the rounding.
        if (std::abs(Facing) > 1e-3) {
          ASSERT_EQ(Visible, Facing > 0) << "face " << F;
        }
        if (!Visible) continue;
        ++Shown;
        // Smooth normals lean off the flat face by up to half a facet (22.5
        // degrees on the 8-sided tube): facing the eye within 35 stays lit.
        if (Facing > 0.82)
          for (int K = 0; K < 3; ++K) Dark += Brightest(Scene.VertexColor(T[K])) < kBright;
      }
      EXPECT_GT(Shown, 0);
      EXPECT_EQ(Dark, 0);
      Canvas.Clear(0xFF000000);
      Scene.Render(Canvas);
      int Lit = 0;
      for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 160; ++X) Lit += Brightest(Canvas.GetPixel(X, Y)) >= kBright;
      EXPECT_GT(Lit, 200);  // the mesh fills a fair part of the frame, lit
    }
  }
}

}  // namespace
