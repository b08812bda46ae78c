#include "scenes/IndustryPart.h"

#include "SceneFixture.h"

namespace {

constexpr int kSmallGear = 14, kLargeGear = 15;

class IndustryPartTest : public SceneTest {};

constexpr TVector3 kStartPositions[] = {{-90, 0, 20}, {80, 0, 0}, {80, 170, 20}, {-80, 170, 0}};

TEST(IndustryPart, GearsStartAtTheirPlaces) {
  for (int G = 0; G < TIndustryPart::kGearCount; ++G) {
    const TVector3 P = TIndustryPart::GearPosition(G, 0);
    EXPECT_EQ(P.X, kStartPositions[G].X) << G;
    EXPECT_EQ(P.Y, kStartPositions[G].Y) << G;
    EXPECT_EQ(P.Z, kStartPositions[G].Z) << G;
  }
}

// Each gear's vertices centre on its place turned by the common tumble (the
// identity at t = 0), seen from (0, 0, -450) and projected about (80, 50);
// perspective pulls the mean of the projected points a little off.
TEST_F(IndustryPartTest, GearsSitWhereTheMachineTumblesThem) {
  const struct {
    std::int32_t Time;
    TVector3 Centres[TIndustryPart::kGearCount];
  } Cases[] = {
      {0, {kStartPositions[0], kStartPositions[1], kStartPositions[2], kStartPositions[3]}},
      {100, {{-54.937f, 62.965f, 38.765f}, {42.067f, -52.576f, -43.562f}, {153.992f, 69.322f, -82.480f},
             {84.155f, 167.302f, 23.882f}}},
  };
  const int Meshes[] = {kSmallGear, kLargeGear, kSmallGear, kLargeGear};
  TIndustryPart Part;
  for (const auto& C : Cases) {
    Part.Canvas.Clear(kOpaqueBlack);
    Part.RenderScene(C.Time);
    std::int32_t First = 0;
    for (int G = 0; G < TIndustryPart::kGearCount; ++G) {
      const std::int32_t N = VertexCount(Meshes[G]);
      double X = 0, Y = 0, Z = 0;
      for (std::int32_t I = First; I < First + N; ++I) {
        const TVector4& V = Part.Scene.ViewVertex(I);
        const auto n = static_cast<float>(N);
        X += V.X / n, Y += V.Y / n, Z += V.Z / n;
      }
      const TVector3& P = C.Centres[G];
      const double Depth = P.Z + 450.0;
      EXPECT_NEAR(Z, Depth, 1.0) << "t = " << C.Time << " gear " << G;
      EXPECT_NEAR(X, 80 + 143.4073 * P.X / Depth, 3.0) << "t = " << C.Time << " gear " << G;
      EXPECT_NEAR(Y, 50 - 89.6295 * P.Y / Depth, 3.0) << "t = " << C.Time << " gear " << G;
      First += N;
    }
    EXPECT_EQ(Part.Scene.VertexCount(), First);
    EXPECT_GT(LitPixels(Part.Canvas), 1000) << "t = " << C.Time;
  }
}

}  // namespace
