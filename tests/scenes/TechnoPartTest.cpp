#include "scenes/TechnoPart.h"

#include "SceneFixture.h"

namespace {

struct TEyeCase {
  std::int32_t Time;
  TVector3 Eye;
};

struct TPlaceCase {
  int Light;
  TVector3 At;
};

void ExpectNear(const TVector4& Got, const TVector3& Want, const char* What) {
  EXPECT_NEAR(Got.X, Want.X, 0.01) << What;
  EXPECT_NEAR(Got.Y, Want.Y, 0.01) << What;
  EXPECT_NEAR(Got.Z, Want.Z, 0.01) << What;
}

class TechnoPartTest : public SceneTest {};

TEST_F(TechnoPartTest, CameraJumpsTwoRowsBeforeOrders18To20) {
  TTechnoPart Part;
  const TEyeCase Cases[] = {
      {0, {0, 0, -200}},   {247, {0, 0, -200}}, {248, {0, 0, 200}},       {503, {0, 0, 200}},
      {504, {0, 50, 50}}, {759, {0, 50, 50}},  {760, {-75, -75, -100}}, {1280, {-75, -75, -100}},
  };
  for (const TEyeCase& C : Cases) {
    Part.RenderScene(C.Time);
    EXPECT_EQ(Part.View.Matrix(), LookAtMatrix(C.Eye, TVector3{0, 0, 0}, TVector3{0, 1, 0})) << "t = " << C.Time;
  }
}

TEST_F(TechnoPartTest, LightsCircleInBothPassesAndKeepTheSecond) {
  TTechnoPart Part;
  const TPlaceCase First[] = {{0, {108.946f, 289.020f, 254.162f}},
                              {1, {375.200f, -13.429f, 138.002f}},
                              {2, {192.514f, -238.017f, 257.461f}}};
  const TPlaceCase Second[] = {{0, {206.512f, -46.254f, -339.431f}},
                               {1, {253.590f, -288.656f, 111.220f}},
                               {2, {156.240f, 334.821f, 153.245f}}};
  for (const TPlaceCase& C : First) ExpectNear(TTechnoPart::LightPosition(0, C.Light, 300), C.At, "first pass");
  for (const TPlaceCase& C : Second) ExpectNear(TTechnoPart::LightPosition(1, C.Light, 300), C.At, "second pass");

  Part.RenderScene(300);
  const std::uint32_t Colors[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (const TPlaceCase& C : Second) {
    const TFluxLight& L = *Part.Scene.Lights.Items(C.Light);
    ExpectNear(L.Position, C.At, "after drawing");
    EXPECT_EQ(L.Color, Colors[C.Light]);
    EXPECT_EQ(L.HighlightColor, 0xFFFFFFu);
    EXPECT_EQ(L.Range, 4000.0f);
  }
}

TEST_F(TechnoPartTest, AtTimeZeroTheGlowCoincidesAndDoublesThePicture) {
  TTechnoPart Part;
  Part.Canvas.Clear(kOpaqueBlack);
  Part.RenderScene(0);
  ASSERT_GT(LitPixels(Part.Glow), 1000);
  for (int Y = 0; Y < Part.Canvas.Height(); ++Y)
    for (int X = 0; X < Part.Canvas.Width(); ++X)
      for (int C = 0; C < 3; ++C)
        ASSERT_EQ(Channel(Part.Canvas.GetPixel(X, Y), C), std::min(255, 2 * Channel(Part.Glow.GetPixel(X, Y), C)))
            << X << ", " << Y << " channel " << C;
}

TEST_F(TechnoPartTest, TheTwoKnotsPartLater) {
  TTechnoPart Part;
  Part.Canvas.Clear(kOpaqueBlack);
  Part.RenderScene(100);
  // Pixels of the first knot that the second one does not cover.
  int FirstOnly = 0;
  for (int Y = 0; Y < Part.Canvas.Height(); ++Y)
    for (int X = 0; X < Part.Canvas.Width(); ++X)
      FirstOnly += (Part.Canvas.GetPixel(X, Y) & 0x00FFFFFFu) != 0 && (Part.Glow.GetPixel(X, Y) & 0x00FFFFFFu) == 0;
  EXPECT_GT(FirstOnly, 300);
}

}  // namespace
