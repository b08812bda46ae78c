#include "scenes/EpiloguePart.h"

#include "SceneFixture.h"
#include "parts/DemoParts.h"
#include "raster/EmuCore.h"

namespace {

class EpiloguePartTest : public SceneTest {
protected:
  void Frame(TEpiloguePart& Part, std::int32_t Time) {
    Part.Canvas.Clear(kOpaqueBlack);
    Part.RenderScene(Time);
  }
};

// The torus spins one way about Z and tips about X, seen from a camera that
// moves on the tick after each of orders 32, 33 and 34 begins.
TEST_F(EpiloguePartTest, TheTorusIsSeenFromTheCameraOfTheMoment) {
  using namespace reference;
  const struct {
    std::int32_t Time;
    TPoint3 Eye;
  } Cases[] = {
      {0, {0, 0, -200}},     {100, {0, 0, -200}},   {256, {0, 0, -200}},  {257, {-50, 50, 150}}, {512, {-50, 50, 150}},
      {513, {-200, -50, 0}}, {768, {-200, -50, 0}}, {769, {75, 0, -125}}, {1024, {75, 0, -125}},
  };
  TEpiloguePart Part;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Time);
    Frame(Part, C.Time);
    const double T = C.Time;
    const TInstance Torus[] = {{TMeshIndex::Torus, {TurnZ(-T / 13), TurnX(T / 100)}}};
    ExpectVerticesAt(Part.Scene, C.Eye, Torus);
  }
}

TEST_F(EpiloguePartTest, LightsStartOnTheAxesThenCircleCloser) {
  TEpiloguePart Part;
  const std::uint32_t Colors[][2] = {{0xFF0000, 0xFFFF00}, {0x00FF00, 0x00FFFF}, {0x0000FF, 0xFF00FF}};
  const TVector4 Initial[] = {Vector4(400, 0, 0), Vector4(0, 400, 0), Vector4(0, 0, 400)};
  for (int I = 0; I < 3; ++I) {
    const TFluxLight& L = *Part.Scene.Lights.Items(I);
    EXPECT_EQ(L.Position, Initial[I]);
    EXPECT_EQ(L.Color, Colors[I][0]);
    EXPECT_EQ(L.HighlightColor, Colors[I][1]);
    EXPECT_EQ(L.Range, 4000.0f);
  }
  using namespace reference;
  // At time 0 all the turns are zero, so the first frame must already have pulled the lights in
  // from the constructed 400 to 250 on their axes.
  for (const std::int32_t Time : {0, 700}) {
    Frame(Part, Time);
    const double T = Time;
    const TPoint3 Want[] = {Apply({TurnZ(-T / 60), TurnY(-T / 50), TurnX(-T / 40)}, {250, 0, 0}),
                            Apply({TurnY(T / 55), TurnZ(-T / 40), TurnX(-T / 65)}, {0, 250, 0}),
                            Apply({TurnX(T / 40), TurnZ(-T / 50), TurnY(-T / 35)}, {0, 0, 250})};
    for (int I = 0; I < 3; ++I) {
      const TVector4& P = Part.Scene.Lights.Items(I)->Position;
      EXPECT_NEAR(P.X, Want[I].X, 0.01) << "t = " << Time << " light " << I;
      EXPECT_NEAR(P.Y, Want[I].Y, 0.01) << "t = " << Time << " light " << I;
      EXPECT_NEAR(P.Z, Want[I].Z, 0.01) << "t = " << Time << " light " << I;
    }
  }
}

TEST_F(EpiloguePartTest, EchoStartsBlackAndHalvesOverEmptyFramesAcrossTimeJumps) {
  TEpiloguePart Part;
  EXPECT_EQ(LitPixels(Part.Echo), 0);
  // Without meshes a frame adds nothing to the layer, so the new echo comes from the old one
  // alone.
  FluxMeshes->Clear();
  Part.Echo.Clear(0xFFC8C8C8);
  double Level = 200;
  // The jump back to 0 shows that the loss goes by frame, not by elapsed ticks. From 200 the first
  // frame must land between 92 and 108; the next is measured from the value actually read, so
  // rounding does not add up.
  for (std::int32_t Time : {900, 0, 500}) {
    Frame(Part, Time);
    const int Now = Channel(Part.Echo.GetPixel(30, 70), 0);
    EXPECT_GT(Now, Level * 0.46) << "t = " << Time;
    EXPECT_LT(Now, Level * 0.54) << "t = " << Time;
    EXPECT_EQ(Part.Canvas.GetPixel(30, 70) & 0x00FFFFFFu, Part.Echo.GetPixel(30, 70) & 0x00FFFFFFu);
    Level = Now;
  }
}

TEST_F(EpiloguePartTest, EchoOfAStillPictureSettlesAtTwiceTheLayerPlusItsTurn) {
  TEpiloguePart Part;
  for (int I = 0; I < 30; ++I) Frame(Part, 100);
  ASSERT_GT(LitPixels(Part.Layer), 500);
  TEmuSurface Settled;
  Settled.Assign(Part.Echo);
  Frame(Part, 100);
  EXPECT_LE(MaxColorDifference(Settled, Part.Echo), 1);

  TEmuSurface Turned;
  Turned.SetSize(160, 100);
  Turned.DrawTexQuad(Part.Layer,
                     TQuad{{Point2(160.0f, 0.0f), Point2(160.0f, 100.0f), Point2(0.0f, 100.0f), Point2(0.0f, 0.0f)}},
                     Alpha4(0xFF), FullPattern, dfCopy);
  // Every weighting shifts right by 8 and so rounds down, and the fixed
  // point doubles what a frame loses: the echo settles a little below.
  constexpr int kBelow = 12;
  int Saturated = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X)
      for (int C = 0; C < 3; ++C) {
        const int Want = std::min(255, 2 * Channel(Part.Layer.GetPixel(X, Y), C) + Channel(Turned.GetPixel(X, Y), C));
        const int Got = Channel(Part.Echo.GetPixel(X, Y), C);
        Saturated += Want == 255;
        ASSERT_LE(Got, Want) << X << ", " << Y << " channel " << C;
        ASSERT_GE(Got, Want - kBelow) << X << ", " << Y << " channel " << C;
      }
  EXPECT_GT(Saturated, 0);
}

TEST_F(EpiloguePartTest, DrawsThroughTick8960AndNothingFrom8961) {
  TDemoParts List;
  List.Add(std::make_unique<TEpiloguePart>());
  DemoClock.store(8960);
  List.Render();
  EXPECT_GT(LitPixels(*DisplaySurface), 100);
  // The picture drawn at 8960 would otherwise still be counted in the loop below.
  DisplaySurface->Clear(kOpaqueBlack);
  for (std::int32_t Tick : {8961, 9000, 7935}) {
    DemoClock.store(Tick);
    List.Render();
    EXPECT_EQ(LitPixels(*DisplaySurface), 0) << Tick;
  }
}

}  // namespace
