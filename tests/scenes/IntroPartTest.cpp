#include "scenes/IntroPart.h"

#include "SceneFixture.h"

namespace {

constexpr int kChainMesh = 13;
constexpr int kSphereMesh = 0, kHedraMesh = 1;

class IntroPartTest : public SceneTest {};

TEST(IntroPart, LinksRollWithAWaveAndNeighboursAtRightAngles) {
  const struct {
    std::int32_t Time;
    int Link;
    double Roll;
  } Cases[] = {
      {0, 0, 3.5707963267948966},   // cos 0 * 2 + pi / 2
      {0, 1, 1.902113032590307},    // cos(pi / 10) * 2
      {100, 2, 3.90285342298831},   // cos(4 + pi / 5) * 2 + 2.5 + pi / 2
      {777, 19, 21.017063739729025},  // cos(31.08 + 19 pi / 10) * 2 + 19.425
  };
  for (const auto& C : Cases) EXPECT_NEAR(TIntroPart::RollAngle(C.Time, C.Link), C.Roll, 1e-12) << C.Link;
}

TEST(IntroPart, LinkColoursRepeatEverySixWithoutCyan) {
  const std::uint32_t Cycle[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
  for (int Link = 0; Link < TIntroPart::kLinkCount; ++Link) EXPECT_EQ(TIntroPart::LinkColor(Link), Cycle[Link % 6]) << Link;
}

TEST_F(IntroPartTest, DrawsTwentyLinksBeforeAFullStarCloud) {
  TIntroPart Part;
  DemoClock.store(Part.StartTick);
  Console->Clear();
  Part.Render(0);
  EXPECT_EQ(Part.Stars.Density, 1.0);
  EXPECT_EQ(Part.Stars.VertexCount(), VertexCount(kHedraMesh) + VertexCount(kSphereMesh));
  EXPECT_EQ(Part.Scene.VertexCount(), TIntroPart::kLinkCount * VertexCount(kChainMesh));
  EXPECT_GT(LitPixels(*DisplaySurface), 300);
  int Stars = 0;
  for (int I = 0; I < kConsoleCells; ++I) Stars += (Console->Cells()[I].Char & 0xFF) != kBlankGlyph;
  EXPECT_GT(Stars, 100);
}

}  // namespace
