#include "scenes/PhoenixPart.h"

#include "SceneFixture.h"

namespace {

constexpr reference::TPoint3 kFar{0, 0, -400};
constexpr reference::TPoint3 kSide{100, 100, 200};

struct TLightColors {
  std::uint32_t Color, Highlight;
};
// Entries go by light index, and each phase needs one for each of the part's lights.
constexpr TLightColors kPhase0[] = {{0x00FFFF, 0x0000FF}, {0x00FF00, 0x00FFFF}, {0x0000FF, 0xFF00FF}};
constexpr TLightColors kPhase1[] = {{0xFF0000, 0xFFFF00}, {0xFF0000, 0xFF0000}, {0x000000, 0xFF00FF}};

class PhoenixPartTest : public SceneTest {
protected:
  // Drawn frames with nothing in the layer.
  void RenderEmpty(TPhoenixPart& Part, std::int32_t Time) {
    // Repeating this on later frames does no harm, and the fixture builds new globals for each
    // test, so the next test has its meshes again.
    FluxMeshes->Clear();
    Part.Canvas.Clear(kOpaqueBlack);
    Part.RenderScene(Time);
  }
};

// Phase 0 draws knot A from the far camera, then from the side from order
// 24 on; phase 1, from order 26, knot B far, then from the side from order 28.
TEST_F(PhoenixPartTest, PhaseDecidesCameraKnotAndLightColours) {
  using namespace reference;
  auto KnotA = [](double T) {
    const double K = std::cos(T / 20) * 0.25 + 1;
    return TInstance{TMeshIndex::LightKnot, {Scale(K), TurnZ(T / 10), TurnX(T / 50)}};
  };
  auto KnotB = [](double T) {
    const double K = std::cos(T / 40) + 2;
    return TInstance{TMeshIndex::MediumKnot, {Scale(K), TurnZ(-T / 11), TurnX(-T / 57)}};
  };
  const struct {
    std::int32_t Time;
    TPoint3 Eye;
    bool SecondKnot;
    const TLightColors* Colors;
  } Cases[] = {
      {0, kFar, false, kPhase0},    {300, kFar, false, kPhase0},   {511, kFar, false, kPhase0},
      {512, kSide, false, kPhase0}, {1023, kSide, false, kPhase0}, {1024, kFar, true, kPhase1},
      {1535, kFar, true, kPhase1},  {1536, kSide, true, kPhase1},  {2304, kSide, true, kPhase1},
  };
  TPhoenixPart Part;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Time);
    Part.RenderScene(C.Time);
    const TInstance Knot[] = {C.SecondKnot ? KnotB(C.Time) : KnotA(C.Time)};
    ExpectVerticesAt(Part.Scene, C.Eye, Knot);
    for (int I = 0; I < TPhoenixPart::kLightCount; ++I) {
      EXPECT_EQ(Part.Scene.Lights.Items(I)->Color, C.Colors[I].Color) << "light " << I;
      EXPECT_EQ(Part.Scene.Lights.Items(I)->HighlightColor, C.Colors[I].Highlight) << "light " << I;
    }
  }
}

TEST_F(PhoenixPartTest, ConstructedLightsHaveThePhase0Colours) {
  TPhoenixPart Part;
  // Stops here if the count is wrong, since the loop reads three lights by index.
  ASSERT_EQ(Part.Scene.Lights.Count(), 3);
  for (int I = 0; I < 3; ++I) {
    const TFluxLight& L = *Part.Scene.Lights.Items(I);
    EXPECT_EQ(L.Color, kPhase0[I].Color);
    EXPECT_EQ(L.HighlightColor, kPhase0[I].Highlight);
    EXPECT_EQ(L.Range, 4000.0f);
    EXPECT_EQ(L.Ambient, 0.0);
  }
}

TEST_F(PhoenixPartTest, LightsCircleTheKnot) {
  using namespace reference;
  TPhoenixPart Part;
  Part.RenderScene(1500);
  const double T = 1500;
  // Each light starts 400 out on its own axis and takes its turns in its own order, so a swapped
  // pair of turns moves it to another place.
  const TPoint3 Want[] = {Apply({TurnZ(-T / 10), TurnY(-T / 20), TurnX(-T / 30)}, {400, 0, 0}),
                          Apply({TurnY(T / 30), TurnZ(-T / 20), TurnX(-T / 10)}, {0, 400, 0}),
                          Apply({TurnX(T / 20), TurnZ(-T / 10), TurnY(-T / 30)}, {0, 0, 400})};
  for (int I = 0; I < 3; ++I) {
    const TVector4& P = Part.Scene.Lights.Items(I)->Position;
    EXPECT_NEAR(P.X, Want[I].X, 0.01) << I;
    EXPECT_NEAR(P.Y, Want[I].Y, 0.01) << I;
    EXPECT_NEAR(P.Z, Want[I].Z, 0.01) << I;
  }
}

TEST_F(PhoenixPartTest, AnEmptyLayerDimsTheTrailByAQuarterEachFrameAcrossTimeJumps) {
  TPhoenixPart Part;
  Part.Trail.Clear(0xFFC8C8C8);
  double Level = 200;
  // Forwards, back to the start as when the show loops, and far ahead.
  for (std::int32_t Time : {100, 2000, 0, 1500}) {
    // From 200 the first frame must leave each channel between 144 and 156. Later frames are
    // measured from the level read before, so the bounds follow the rounding.
    RenderEmpty(Part, Time);
    const std::uint32_t Centre = Part.Trail.GetPixel(80, 50);
    for (int C = 0; C < 3; ++C) {
      EXPECT_GT(Channel(Centre, C), Level * 0.72) << "t = " << Time;
      EXPECT_LT(Channel(Centre, C), Level * 0.78) << "t = " << Time;
    }
    // The trail is the frame's picture, and that is what the canvas shows.
    EXPECT_EQ(Part.Canvas.GetPixel(80, 50) & 0x00FFFFFFu, Centre & 0x00FFFFFFu);
    Level = Channel(Centre, 1);
  }
}

TEST_F(PhoenixPartTest, TheTrailSpreadsOutwards) {
  TPhoenixPart Part;
  // A 3 x 3 spot centred at (150, 90), towards the bottom right.
  for (int Y = 89; Y <= 91; ++Y)
    for (int X = 149; X <= 151; ++X) Part.Trail.ScanLine(Y)[X] = 0xFFFFFFFF;
  RenderEmpty(Part, 0);
  double Sum = 0, SumX = 0, SumY = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X) {
      // The spot is white, so one channel is enough as the weight for its centre of brightness.
      const int G = Channel(Part.Trail.GetPixel(X, Y), 1);
      Sum += G, SumX += G * X, SumY += G * Y;
    }
  // An empty trail would make the divisions below meaningless.
  ASSERT_GT(Sum, 0);
  // The spot began centred at (150, 90), so its centre must move at least a pixel and a half away
  // from the middle on both axes.
  EXPECT_GT(SumX / Sum, 151.5);
  EXPECT_GT(SumY / Sum, 91.5);
}

TEST_F(PhoenixPartTest, TheKnotGlowsAndBlackStaysTransparent) {
  TPhoenixPart Part;
  Part.Canvas.Clear(kOpaqueBlack);
  Part.RenderScene(1200);
  ASSERT_GT(LitPixels(Part.Layer), 200);
  // Wherever the composed picture is black the canvas keeps its black.
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X)
      if ((Part.Mix.GetPixel(X, Y) & 0x00FFFFFFu) == 0) {
        ASSERT_EQ(Part.Canvas.GetPixel(X, Y), kOpaqueBlack) << X << ", " << Y;
      }
  // The loop has shown that the canvas is lit only where the mix is, so equal counts mean that
  // exactly the same pixels are lit.
  EXPECT_EQ(LitPixels(Part.Canvas), LitPixels(Part.Mix));
}

}  // namespace
