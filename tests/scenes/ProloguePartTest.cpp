#include "scenes/ProloguePart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "SceneFixture.h"

namespace {

enum THue { hRed, hGreen, hBlue, hYellow, hMagenta, hCyan, hGrey };

// The dominant hue of a lit ring pixel: highlights whiten a colour, they do
// not turn it into another.
THue HueOf(std::uint32_t Pixel) {
  const int R = Pixel >> 16 & 0xFF, G = Pixel >> 8 & 0xFF, B = Pixel & 0xFF;
  const int Top = std::max({R, G, B});
  const int Low = std::min({R, G, B});
  // With little spread between the channels the hue is unreliable, as in a near-white highlight.
  if (Top - Low < 48) return hGrey;
  // A channel counts as high when it lies above the middle between lowest and highest. For (200,
  // 180, 40) the spread is 160, and red and green stand 160 and 140 above the low, both over 80:
  // yellow.
  auto High = [&](int C) { return C - Low > (Top - Low) / 2; };
  const bool HR = High(R), HG = High(G), HB = High(B);
  if (HR && HG && !HB) return hYellow;
  if (HR && HB && !HG) return hMagenta;
  if (HG && HB && !HR) return hCyan;
  // The top channel is high and the lowest is not, and pairs are dealt with above, so exactly one
  // is high here.
  return HR ? hRed : HG ? hGreen : hBlue;
}

class ProloguePartTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Must exist before any test object does, because the fixture constructs its part as a member.
    Globals = new TGlobals;
    DemoMain->Archive().SetFileName((std::filesystem::path(Q9_BINARY_DIR) / "quil9inv").string());
    for (const char* Key : MeshNames) ASSERT_TRUE(DemoMain->LoadMesh(Key)) << Key;
  }
  static void TearDownTestSuite() {
    delete Globals;
    Globals = nullptr;
  }

  std::set<THue> Hues(std::int32_t Time) {
    DemoClock.store(Time);
    Console->Clear();
    Part.Render(Time);
    std::set<THue> Seen;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 160; ++X)
        if (const std::uint32_t P = Part.Canvas.ScanLine(Y)[X]; (P & 0xFFFFFF) > 0x202020) Seen.insert(HueOf(P));
    // Grey belongs to no ring, so the callers compare only real hues.
    Seen.erase(hGrey);
    return Seen;
  }
  int StarCells() const {
    int N = 0;
    for (int I = 0; I < kConsoleCells; ++I) N += Console->Cells()[I].Char != kBlankGlyph;
    return N;
  }

  static TGlobals* Globals;
  TProloguePart Part;
};

TGlobals* ProloguePartTest::Globals = nullptr;

TEST_F(ProloguePartTest, RunsFromTheFirstTickToOrderEight) {
  EXPECT_EQ(Part.StartTick, 0);
  EXPECT_EQ(Part.EndTick, 2048);
  // The reference model projects with the same two aspects, 1 for the canvas and 0.875 for the
  // console grid; changing one here means changing it there.
  EXPECT_EQ(Part.Scene.AspectRatio, 1.0);
  EXPECT_EQ(Part.Stars.AspectRatio, 0.875);
}

TEST_F(ProloguePartTest, TheWreathBuildsRingByRing) {
  const int RingVertices = FluxMeshes->Items(static_cast<int>(TMeshIndex::Ring))->Vertices.Count();
  const struct {
    std::int32_t Time;
    int Rings;
    std::set<THue> Hues;
  } Cases[] = {
      {255, 0, {}},
      {256, 1, {hRed}},
      {475, 1, {hRed}},
      {476, 2, {hRed, hGreen}},
      {640, 20, {hRed, hGreen, hBlue, hYellow, hMagenta}},
      {2048, 20, {hRed, hGreen, hBlue, hYellow, hMagenta}},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Hues(C.Time), C.Hues) << "t = " << C.Time;
    EXPECT_EQ(Part.Scene.VertexCount(), C.Rings * RingVertices) << "t = " << C.Time;
  }
}

TEST_F(ProloguePartTest, RingsGrowOneStepAtATimeWhileTheWreathCloses) {
  int Last = TProloguePart::LastRing(475);
  EXPECT_EQ(Last, 0);
  for (std::int32_t T = 476; T <= 640; ++T) {
    const int N = TProloguePart::LastRing(T);
    ASSERT_GE(N, Last) << T;
    // The count rises by about 0.11 of a ring per tick, so rounding can never skip one.
    ASSERT_LE(N, Last + 1) << T;
    Last = N;
  }
  EXPECT_EQ(Last, 19);
  EXPECT_EQ(TProloguePart::LastRing(2048), 19);
}

TEST_F(ProloguePartTest, TheWreathFoldsFromFullSpacingThroughZero) {
  const double TwoPi = 2 * std::numbers::pi;
  EXPECT_EQ(TProloguePart::RingSpacing(1003), TwoPi);
  EXPECT_DOUBLE_EQ(TProloguePart::RingSpacing(1004), TwoPi);
  // A quarter of the wave takes 16.5 pi, about 51.8 ticks. At 1056, 52 ticks in, cos(52 / 33) is
  // about -0.005, which leaves a spacing near -0.03.
  EXPECT_LT(std::abs(TProloguePart::RingSpacing(1056)), 0.05);
  EXPECT_NEAR(TProloguePart::RingSpacing(1004 + 104), -TwoPi, 0.01);  // 33 pi ticks on
}

TEST_F(ProloguePartTest, StarsThickenOverTheFirstThreeHundredTicks) {
  const int All = FluxMeshes->Items(static_cast<int>(TMeshIndex::Sphere))->Vertices.Count() +
                  FluxMeshes->Items(static_cast<int>(TMeshIndex::Hedra))->Vertices.Count();
  const struct {
    std::int32_t Clock;
    double Density;
  } Cases[] = {{0, 0.0}, {150, 0.5}, {300, 1.0}};
  int Before = -1;
  for (const auto& C : Cases) {
    Hues(C.Clock);  // a larger share covers more cells, however the cloud has turned
    EXPECT_EQ(Part.Stars.Density, C.Density) << C.Clock;
    EXPECT_EQ(Part.Stars.VertexCount(), All) << C.Clock;
    if (C.Clock == 0) {
      EXPECT_EQ(StarCells(), 0);
    } else {
      EXPECT_GT(StarCells(), Before) << C.Clock;
    }
    Before = StarCells();
  }
  EXPECT_GT(Before, 100);
}

// Each ring starts 150 up, is swung about X by its place in the wreath, then
// tumbles with the others.
reference::TChain RingChain(std::int32_t T, int Ring, double Spacing) {
  using namespace reference;
  // At full spacing the rings stand 2 pi / 20 apart and close the circle; at spacing 0 they all
  // lie on ring 0, and a negative spacing fans them out the other way.
  return {Move(0, 150, 0), TurnX(T / 45.0 + Ring * Spacing / 20), TurnZ(T / 57.0), TurnY(-T / 53.0)};
}

TEST_F(ProloguePartTest, RingsSitWhereTheWreathAndItsTumblePutThem) {
  constexpr double TwoPi = 2 * std::numbers::pi;
  const struct {
    std::int32_t Time;
    int Rings;
    double Spacing;
  } Cases[] = {
      {300, 1, TwoPi},
      {520, 7, TwoPi},  // round(44 / 164 x 18) + 1 is the last
      {700, 20, TwoPi},
      {1100, 20, std::cos(96 / 33.0) * TwoPi},
      {2000, 20, std::cos(996 / 33.0) * TwoPi},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Time);
    Part.RenderScene(C.Time);
    std::vector<TInstance> Rings;
    for (int I = 0; I < C.Rings; ++I) Rings.push_back({TMeshIndex::Ring, RingChain(C.Time, I, C.Spacing)});
    ExpectVerticesAt(Part.Scene, {0, 0, -400}, Rings);
  }
}

TEST_F(ProloguePartTest, StarsSitWhereTheTwoCloudsTumble) {
  using namespace reference;
  const struct {
    std::int32_t Time;
    double Density;
  } Cases[] = {{150, 0.5}, {700, 1.0}, {1900, 1.0}};
  for (const auto& C : Cases) {
    Hues(C.Time);
    const double T = C.Time, S = std::sin(T / 50) * 0.5 + 2, K = std::cos(T / 50) * 0.5 + 2;
    // The turn about X takes each cloud's own scale along: they wobble apart.
    const TInstance Hedra{TMeshIndex::Hedra, {Scale(S), TurnX(T / 45 + S), TurnZ(T / 57), TurnY(-T / 53)}};
    const TInstance Sphere{TMeshIndex::Sphere, {Scale(K), TurnX(T / 45 + K), TurnZ(T / 57), TurnY(-T / 53)}};
    EXPECT_LE(StarCellsOff(Hedra, Sphere, C.Density), kStarCellsLeeway) << "t = " << C.Time;
  }
}

}  // namespace
