#include "scenes/IndustryPart.h"

#include <numbers>

#include "SceneFixture.h"

namespace {

class IndustryPartTest : public SceneTest {};

// Each gear stands up, spins about its own axis, goes to its place (which
// slides back and forth along Z), then the whole machine tumbles.
TEST_F(IndustryPartTest, GearsSitWhereTheMachineTumblesThem) {
  using namespace reference;
  constexpr double Pi = std::numbers::pi;
  TIndustryPart Part;
  for (const std::int32_t Time : {0, 100, 1000}) {
    SCOPED_TRACE(Time);
    Part.RenderScene(Time);
    const double T = Time;
    const TStep Small = TurnZ(T / 20), Large = TurnZ(-T / 40);
    const TStep Places[] = {Move(-90, 0, 20 * std::cos(T / 30)), Move(80, 0, 20 * std::sin(T / 35)),
                            Move(80, 170, 20 * std::cos(T / 75)), Move(-80, 170, 20 * std::sin(T / 51))};
    const TStep Spins[] = {Small, Large, Small, Large};
    const TMeshIndex Meshes[] = {TMeshIndex::SmallPinion, TMeshIndex::LargePinion, TMeshIndex::SmallPinion,
                                 TMeshIndex::LargePinion};
    std::vector<TInstance> Gears;
    for (int G = 0; G < 4; ++G)
      Gears.push_back(
          {Meshes[G], {Scale(2), TurnX(Pi / 2), Spins[G], Places[G], TurnX(T / 35), TurnY(T / 40), TurnZ(T / 45)}});
    ExpectVerticesAt(Part.Scene, {0, 0, -450}, Gears);
  }
}

TEST_F(IndustryPartTest, StarsTumbleWithTheMachine) {
  using namespace reference;
  TIndustryPart Part;
  for (const std::int32_t Time : {0, 600}) {
    DemoClock.store(Part.StartTick + Time);
    Console->Clear();
    Part.Render(Time);
    const double T = Time;
    const TInstance Hedra{TMeshIndex::Hedra,
                          {Scale(std::sin(T / 50) * 0.5 + 2), TurnX(T / 35), TurnY(T / 40), TurnZ(T / 45)}};
    const TInstance Sphere{TMeshIndex::Sphere,
                           {Scale(std::cos(T / 50) * 0.5 + 2), TurnX(T / 35), TurnY(T / 40), TurnZ(T / 45)}};
    EXPECT_LE(StarCellsOff(Hedra, Sphere, 1.0), kStarCellsLeeway) << "t = " << Time;
    EXPECT_GT(LitPixels(*DisplaySurface), 300) << "t = " << Time;
  }
}

}  // namespace
