#include "parts/DemoParts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/AsciiDraw.h"
#include "parts/DemoTypes.h"
#include "shell/Globals.h"

namespace {

// Both ends belong to the window: at tick 2048 a part ending there and a part starting there are
// both drawn.
struct TWindow {
  std::int32_t Start, End;
};

// The show's schedule in drawing order.
constexpr TWindow kSchedule[] = {
    {0, 2048}, {3072, 4352}, {2048, 3072}, {4352, 5632}, {5632, 7936}, {7936, 8960},
    {0, 2048}, {2048, 4352}, {4352, 5632}, {5632, 7936}, {7936, 8960},
};

struct TCall {
  int Part;
  std::int32_t Time;
  friend bool operator==(const TCall&, const TCall&) = default;
};

class TRecordingPart : public TDemoPart {
public:
  TRecordingPart(int Id, TWindow W, std::vector<TCall>& Log, std::vector<int>* Deaths = nullptr)
      : FId(Id), FLog(Log), FDeaths(Deaths) {
    StartTick = W.Start;
    EndTick = W.End;
  }
  ~TRecordingPart() override {
    if (FDeaths) FDeaths->push_back(FId);
  }
  void Render(std::int32_t Time) override { FLog.push_back({FId, Time}); }
  // An inactive part logs -1 - FId, so part 0 gives -1 and part 3 gives -4; a plain minus sign
  // could not tell an idle part 0 from an active one.
  void Update(bool Active, std::int32_t Time) override { FLog.push_back({Active ? FId : -1 - FId, Time}); }

private:
  int FId;
  std::vector<TCall>& FLog;
  std::vector<int>* FDeaths;
};

class DemoPartsTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int I = 0; I < 11; ++I) List.Add(std::make_unique<TRecordingPart>(I, kSchedule[I], Log));
  }
  void TearDown() override { DemoClock.store(0); }

  std::vector<TCall> RenderAt(std::int32_t Tick) {
    Log.clear();
    DemoClock.store(Tick);
    List.Render();
    return Log;
  }

  // The parts keep a reference to the log, so it is declared before the list and outlives it.
  std::vector<TCall> Log;
  TDemoParts List;
};

TEST_F(DemoPartsTest, DrawsThePartsWhoseWindowHoldsTheClockInListOrder) {
  using L = std::vector<TCall>;
  // A part's time is the clock minus its start: at tick 2048 part 0 gets 2048 and part 2, which
  // starts there, gets 0.
  const struct {
    std::int32_t Tick;
    L Expected;
  } Cases[] = {
      {-1, {}},
      {0, {{0, 0}, {6, 0}}},
      {1000, {{0, 1000}, {6, 1000}}},
      {2048, {{0, 2048}, {2, 0}, {6, 2048}, {7, 0}}},
      {8960, {{5, 1024}, {10, 1024}}},
      {8961, {}},
      {INT32_MIN, {}},
      {INT32_MAX, {}},
  };
  for (const auto& C : Cases) EXPECT_EQ(RenderAt(C.Tick), C.Expected) << "tick " << C.Tick;
}

TEST_F(DemoPartsTest, UpdatesEveryPartWithItsActivityAndTime) {
  DemoClock.store(3072);
  List.Update();
  ASSERT_EQ(Log.size(), 11u);
  // Parts 1 (starting) and 2 (ending) hold tick 3072, and script 7.
  EXPECT_EQ(Log[0], (TCall{-1, 3072}));
  EXPECT_EQ(Log[1], (TCall{1, 0}));
  EXPECT_EQ(Log[2], (TCall{2, 1024}));
  // Idle parts are updated too, with a negative time before their start: part 3 starts at 4352, so
  // it gets -1280.
  EXPECT_EQ(Log[3], (TCall{-4, 3072 - 4352}));
  EXPECT_EQ(Log[7], (TCall{7, 1024}));
}

TEST(DemoParts, AddCountsFromZeroAndClearDestroysInListOrder) {
  std::vector<TCall> Log;
  std::vector<int> Deaths;
  {
    TDemoParts List;
    for (int I = 0; I < 11; ++I)
      EXPECT_EQ(List.Add(std::make_unique<TRecordingPart>(I, kSchedule[I], Log, &Deaths)), I);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Deaths, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    List.Add(std::make_unique<TRecordingPart>(42, kSchedule[0], Log, &Deaths));
  }
  EXPECT_EQ(Deaths.back(), 42);  // the destructor clears too
}

TEST(DemoParts, RelativeTickPlacesMusicalPositionsFromThePartsStart) {
  std::vector<TCall> Log;
  TRecordingPart Part(0, {5632, 7936}, Log);
  // An order spans 256 ticks and a row 4, and Extra counts in rows: order 22, row 63, extra 1 is
  // 5632 + 252 + 4 = 5888, which is 256 after the start at 5632. Positions before the start come
  // out negative.
  const struct {
    std::int32_t Order, Row, Extra, Expected;
  } Cases[] = {{22, 0, -2, -8}, {22, 0, 4, 16}, {23, 0, 0, 256}, {22, 63, 1, 256}, {0, 0, 0, -5632}, {22, 1, 0, 4}};
  for (const auto& C : Cases)
    EXPECT_EQ(Part.RelativeTick(C.Order, C.Row, C.Extra), C.Expected) << C.Order << "." << C.Row << "+" << C.Extra;
}

// Each of the filter's two fixed-point blends may lose a unit per channel.
bool Near(std::uint32_t A, std::uint32_t B) {
  // Compares the three low bytes and leaves out the top one, which the expected colour 0x30A050
  // does not set.
  for (int Shift : {0, 8, 16})
    if (std::abs(int(A >> Shift & 0xFF) - int(B >> Shift & 0xFF)) > 2) return false;
  return true;
}

// A scene part that fills one canvas rectangle (or nothing).
class TBlockPart : public TDemoPart3D {
public:
  explicit TBlockPart(bool Draw) : FDraw(Draw) { EndTick = 100; }
  void RenderScene(std::int32_t /*Time*/) override {
    if (!FDraw) return;
    // Canvas columns 20-39, rows 10-29: display 10-19, 5-14.
    for (int Y = 10; Y < 30; ++Y)
      for (int X = 20; X < 40; ++X) Canvas.ScanLine(Y)[X] = 0xFF30A050;
  }

private:
  bool FDraw;
};

class DemoPart3DTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Something earlier parts drew: a gradient, so any change shows.
    for (int Y = 0; Y < 50; ++Y)
      for (int X = 0; X < 80; ++X) DisplaySurface->ScanLine(Y)[X] = 0xFF000000u | std::uint32_t(X * 3 << 8 | Y);
    Before.assign(DisplaySurface->Bits(), DisplaySurface->Bits() + 80 * 50);
  }
  std::uint32_t Pixel(int X, int Y) const { return DisplaySurface->ScanLine(Y)[X]; }
  std::uint32_t Was(int X, int Y) const { return Before[std::size_t(Y * 80 + X)]; }

  TGlobals Globals;
  std::vector<std::uint32_t> Before;
};

TEST_F(DemoPart3DTest, AnEmptySceneLeavesTheDisplayAsItWas) {
  TBlockPart Part(false);
  Part.Render(0);
  EXPECT_TRUE(std::equal(Before.begin(), Before.end(), DisplaySurface->Bits()));
}

TEST_F(DemoPart3DTest, TheHalvedSceneCoversTheDisplayOnlyWhereItIsNotBlack) {
  TBlockPart Part(true);
  EXPECT_EQ(Part.Scene.AspectRatio, 0.875);
  Part.Render(0);
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 80; ++X) {
      // The block lands on columns 10-19 and rows 5-14. Inside is drawn in by one pixel and
      // Outside begins two pixels off, so the ring between them, such as columns 9, 10, 19 and 20,
      // goes unchecked.
      const bool Inside = X >= 11 && X < 19 && Y >= 6 && Y < 14;
      // The filtered edge may blend in a pixel's width around the block.
      const bool Outside = X < 9 || X > 20 || Y < 4 || Y > 15;
      if (Inside) {
        ASSERT_TRUE(Near(Pixel(X, Y), 0x30A050u)) << X << "," << Y << " " << std::hex << Pixel(X, Y);
      } else if (Outside) {
        ASSERT_EQ(Pixel(X, Y), Was(X, Y)) << X << "," << Y;
      }
    }
}

}  // namespace

namespace {

TEST(CreateParts, AddsTheElevenPartsInDrawingOrderWithTheirWindows) {
  TGlobals Globals;
  DemoMain->CreateParts();
  // Stops here on a wrong count, since the loop below indexes the schedule, which has eleven
  // entries.
  ASSERT_EQ(Parts->Count(), 11);
  for (int I = 0; I < Parts->Count(); ++I) {
    EXPECT_EQ(Parts->Items(I)->StartTick, kSchedule[I].Start) << "part " << I;
    EXPECT_EQ(Parts->Items(I)->EndTick, kSchedule[I].End) << "part " << I;
  }
  EXPECT_NE(dynamic_cast<TDemoPart3D*>(Parts->Items(5)), nullptr);
  EXPECT_NE(dynamic_cast<TDemoScript*>(Parts->Items(6)), nullptr);
}

}  // namespace
