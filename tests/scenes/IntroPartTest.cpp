#include "scenes/IntroPart.h"

#include <numbers>

#include "SceneFixture.h"

namespace {

class IntroPartTest : public SceneTest {};

TEST(IntroPart, LinksRollWithAWaveAndNeighboursAtRightAngles) {
  const struct {
    std::int32_t Time;
    int Link;
    double Roll;
  } Cases[] = {
      {0, 0, 3.5707963267948966},     // cos 0 * 2 + pi / 2
      {0, 1, 1.902113032590307},      // cos(pi / 10) * 2
      {100, 2, 3.90285342298831},     // cos(4 + pi / 5) * 2 + 2.5 + pi / 2
      {777, 19, 21.017063739729025},  // cos(31.08 + 19 pi / 10) * 2 + 19.425
  };
  for (const auto& C : Cases) EXPECT_NEAR(TIntroPart::RollAngle(C.Time, C.Link), C.Roll, 1e-12) << C.Link;
}

TEST(IntroPart, LinkColoursRepeatEverySixWithoutCyan) {
  const std::uint32_t Cycle[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
  for (int Link = 0; Link < TIntroPart::kLinkCount; ++Link)
    EXPECT_EQ(TIntroPart::LinkColor(Link), Cycle[Link % 6]) << Link;
}

TEST_F(IntroPartTest, DrawsTwentyLinksBeforeAFullStarCloud) {
  TIntroPart Part;
  DemoClock.store(Part.StartTick);
  Console->Clear();
  Part.Render(0);
  EXPECT_EQ(Part.Stars.Density, 1.0);
  EXPECT_EQ(Part.Stars.VertexCount(), VertexCount(TMeshIndex::Hedra) + VertexCount(TMeshIndex::Sphere));
  EXPECT_EQ(Part.Scene.VertexCount(), TIntroPart::kLinkCount * VertexCount(TMeshIndex::Chain));
  EXPECT_GT(LitPixels(*DisplaySurface), 300);
  int Stars = 0;
  for (int I = 0; I < kConsoleCells; ++I) Stars += (Console->Cells()[I].Char & 0xFF) != kBlankGlyph;
  EXPECT_GT(Stars, 100);
}

// Link i: rolled about its own axis, out to the circle, round to its place,
// then the whole chain turns, tilts and lifts.
TEST_F(IntroPartTest, LinksSitWhereTheChainCarriesThem) {
  using namespace reference;
  constexpr double Pi = std::numbers::pi;
  TIntroPart Part;
  for (const std::int32_t Time : {0, 333, 1270}) {
    SCOPED_TRACE(Time);
    Part.RenderScene(Time);
    const double T = Time;
    std::vector<TInstance> Links;
    for (int I = 0; I < 20; ++I) {
      const double Place = 2 * Pi * I / 20;
      const double Roll = std::cos(T / 25 + Place) * 2 + T / 40 + (I % 2 == 0 ? Pi / 2 : 0);
      Links.push_back(
          {TMeshIndex::Chain,
           {Scale(0.7), TurnX(Roll), Move(0, 0, 200), TurnY(Place), TurnY(-T / 150), TurnX(-Pi / 4), Move(0, 75, 0)}});
    }
    ExpectVerticesAt(Part.Scene, {0, 0, -350}, Links);
  }
}

TEST_F(IntroPartTest, StarsSitWhereTheTwoCloudsSpin) {
  using namespace reference;
  TIntroPart Part;
  for (const std::int32_t Time : {0, 400, 1111}) {
    DemoClock.store(Part.StartTick + Time);
    Console->Clear();
    Part.Render(Time);
    const double T = Time, Tilt = -std::numbers::pi / 4;
    const TInstance Hedra{TMeshIndex::Hedra, {Scale(std::sin(T / 50) * 0.5 + 2), TurnY(-T / 20), TurnX(Tilt)}};
    const TInstance Sphere{TMeshIndex::Sphere, {Scale(std::cos(T / 50) * 0.5 + 2), TurnY(-T / 50), TurnX(Tilt)}};
    EXPECT_LE(StarCellsOff(Hedra, Sphere, 1.0), kStarCellsLeeway) << "t = " << Time;
  }
}

}  // namespace
