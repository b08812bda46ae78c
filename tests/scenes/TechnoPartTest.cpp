#include "scenes/TechnoPart.h"

#include "SceneFixture.h"

namespace {

using namespace reference;

// The two drawings of the knot: the first spins one way, the glow the other.
TInstance FirstKnot(double T) { return {TMeshIndex::Knot, {TurnZ(-T / 13), TurnX(T / 100)}}; }
TInstance GlowKnot(double T) { return {TMeshIndex::Knot, {TurnZ(T / 10), TurnX(T / 100)}}; }

class TechnoPartTest : public SceneTest {
protected:
  void Frame(std::int32_t Time) {
    // Some tests draw several moments on one Part, and their pixel counts take black as the
    // background.
    Part.Canvas.Clear(kOpaqueBlack);
    Part.RenderScene(Time);
  }
  TTechnoPart Part;
};

// The camera jumps two rows before each of orders 18, 19 and 20.
TEST_F(TechnoPartTest, TheGlowKnotIsSeenFromTheCameraOfTheMoment) {
  const struct {
    std::int32_t Time;
    TPoint3 Eye;
  } Cases[] = {
      {0, {0, 0, -200}},  {247, {0, 0, -200}}, {248, {0, 0, 200}},      {503, {0, 0, 200}},
      {504, {0, 50, 50}}, {759, {0, 50, 50}},  {760, {-75, -75, -100}}, {1280, {-75, -75, -100}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Time);
    Frame(C.Time);
    const TInstance Knot[] = {GlowKnot(C.Time)};
    ExpectVerticesAt(Part.Scene, C.Eye, Knot);
  }
}

TEST_F(TechnoPartTest, EachKnotIsDrawnInsideItsOwnSilhouette) {
  for (const std::int32_t Time : {100, 600}) {
    Frame(Time);
    // What the glow does not cover is the first knot's alone.
    TEmuSurface First;
    First.Assign(Part.Canvas);
    // The mask drops alpha, so a glow pixel of opaque black counts as uncovered.
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 160; ++X)
        if (Part.Glow.GetPixel(X, Y) & 0x00FFFFFFu) First.ScanLine(Y)[X] = kOpaqueBlack;
    const TPoint3 Eye = Time < 248 ? TPoint3{0, 0, -200} : TPoint3{0, 50, 50};
    // The lower bounds keep the silhouette checks from passing on an empty picture.
    EXPECT_GT(LitPixels(First), 300) << "t = " << Time;
    EXPECT_EQ(LitOutside(First, Eye, FirstKnot(Time)), 0) << "t = " << Time;
    EXPECT_GT(LitPixels(Part.Glow), 1000) << "t = " << Time;
    EXPECT_EQ(LitOutside(Part.Glow, Eye, GlowKnot(Time)), 0) << "t = " << Time;
  }
}

TEST_F(TechnoPartTest, LightsCircleInBothPassesAndKeepTheSecond) {
  const double T = 300;
  // Turns about different axes do not commute, so equal angles in another order give another
  // position. Light 0 at T = 300 turns by -6, -5 and about -4.29 in both passes, but swaps the
  // last two.
  const TPoint3 Bases[] = {{400, 0, 0}, {0, 400, 0}, {0, 0, 400}};
  // The second pass turns by the same angles in other orders.
  const TChain Passes[2][3] = {
      {{TurnZ(-T / 50), TurnY(-T / 60), TurnX(-T / 70)},
       {TurnY(T / 55), TurnZ(-T / 40), TurnX(-T / 65)},
       {TurnX(T / 70), TurnZ(-T / 75), TurnY(-T / 85)}},
      {{TurnZ(-T / 50), TurnX(-T / 70), TurnY(-T / 60)},
       {TurnZ(-T / 40), TurnY(T / 55), TurnX(-T / 65)},
       {TurnY(-T / 85), TurnX(T / 70), TurnZ(-T / 75)}},
  };
  auto ExpectAt = [](const TVector4& Got, const TPoint3& Want, const char* What) {
    EXPECT_NEAR(Got.X, Want.X, 0.01) << What;
    EXPECT_NEAR(Got.Y, Want.Y, 0.01) << What;
    EXPECT_NEAR(Got.Z, Want.Z, 0.01) << What;
  };
  for (int L = 0; L < 3; ++L) {
    ExpectAt(TTechnoPart::LightPosition(0, L, 300), Apply(Passes[0][L], Bases[L]), "first pass");
    ExpectAt(TTechnoPart::LightPosition(1, L, 300), Apply(Passes[1][L], Bases[L]), "second pass");
  }
  Frame(300);
  const std::uint32_t Colors[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int L = 0; L < 3; ++L) {
    const TFluxLight& Light = *Part.Scene.Lights.Items(L);
    ExpectAt(Light.Position, Apply(Passes[1][L], Bases[L]), "after drawing");
    EXPECT_EQ(Light.Color, Colors[L]);
    EXPECT_EQ(Light.HighlightColor, 0xFFFFFFu);
    EXPECT_EQ(Light.Range, 4000.0f);
  }
}

TEST_F(TechnoPartTest, AtTimeZeroTheGlowCoincidesAndDoublesThePicture) {
  Frame(0);
  // Without lit pixels the comparison below would hold trivially, as 0 equals twice 0.
  ASSERT_GT(LitPixels(Part.Glow), 1000);
  // With equal pictures, adding the glow doubles each channel up to the limit: 100 becomes 200,
  // 150 becomes 255.
  for (int Y = 0; Y < Part.Canvas.Height(); ++Y)
    for (int X = 0; X < Part.Canvas.Width(); ++X)
      for (int C = 0; C < 3; ++C)
        ASSERT_EQ(Channel(Part.Canvas.GetPixel(X, Y), C), std::min(255, 2 * Channel(Part.Glow.GetPixel(X, Y), C)))
            << X << ", " << Y << " channel " << C;
}

}  // namespace
