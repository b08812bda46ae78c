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

// At t = 0 the tumble is the identity: each gear's vertices centre on its
// place, seen from (0, 0, -450) and projected about (80, 50).
TEST_F(IndustryPartTest, FirstFrameShowsTheGearsWhereTheyStart) {
  TIndustryPart Part;
  Part.Canvas.Clear(kOpaqueBlack);
  Part.RenderScene(0);
  const int Meshes[] = {kSmallGear, kLargeGear, kSmallGear, kLargeGear};
  std::int32_t First = 0;
  for (int G = 0; G < TIndustryPart::kGearCount; ++G) {
    const std::int32_t N = VertexCount(Meshes[G]);
    double X = 0, Y = 0, Z = 0;
    for (std::int32_t I = First; I < First + N; ++I) {
      const TVector4& V = Part.Scene.ViewVertex(I);
      X += V.X / N, Y += V.Y / N, Z += V.Z / N;
    }
    const TVector3& P = kStartPositions[G];
    const double Depth = P.Z + 450.0;
    EXPECT_NEAR(Z, Depth, 1.0) << G;
    EXPECT_NEAR(X, 80 + 143.4073 * P.X / Depth, 2.0) << G;
    EXPECT_NEAR(Y, 50 - 89.6295 * P.Y / Depth, 2.0) << G;
    First += N;
  }
  EXPECT_EQ(Part.Scene.VertexCount(), First);
  EXPECT_GT(LitPixels(Part.Canvas), 2000);
}

}  // namespace
