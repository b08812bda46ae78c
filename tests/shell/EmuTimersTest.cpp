#include "shell/EmuTimers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Time moves only when the timer sleeps or a test says so.
class TFakeClock final : public TClock {
public:
  explicit TFakeClock(bool HighRes, std::uint32_t StartMs = 1000) : FHighRes(HighRes), FStartMs(StartMs) {}
  std::int64_t CounterFrequency() override { return FHighRes ? kMicrosPerSecond : 0; }
  std::int64_t Counter() override { return FMicros; }
  std::uint32_t Milliseconds() override { return FStartMs + static_cast<std::uint32_t>(FMicros / 1000); }
  void Sleep(int Ms) override {
    Sleeps.push_back(Ms);
    FMicros += std::int64_t{Ms} * 1000;
  }
  void Advance(double Ms) { FMicros += static_cast<std::int64_t>(std::llround(Ms * 1000.0)); }

  std::vector<int> Sleeps;

private:
  static constexpr std::int64_t kMicrosPerSecond = 1000000;
  bool FHighRes;
  std::uint32_t FStartMs;
  std::int64_t FMicros = 0;
};

struct TDemoTimer {
  explicit TDemoTimer(bool HighRes, std::uint32_t StartMs = 1000) : Clock(HighRes, StartMs), Timer(Clock) {
    Timer.SetSpeed(50.0);
    Timer.SetMaxFPS(80);
    Timer.SetEnabled(true);
    Timer.SetOnTimer([this](TEmuTimer&) { ++Frames; });
    Timer.SetOnProcess([this](TEmuTimer&) { ++Ticks; });
  }
  // A first frame long enough not to sleep, then Process: later frames owe time.
  void Start() {
    Clock.Advance(20.0);
    Timer.Execute();
    Timer.Process(1.0);
    Clock.Sleeps.clear();
  }
  // One frame Ms after the previous one, then Process as the demo does.
  void FrameAfter(double Ms) {
    Clock.Advance(Ms);
    Timer.Execute();
    Timer.Process(1.0);
  }
  TFakeClock Clock;
  TEmuTimer Timer;
  int Frames = 0;
  int Ticks = 0;
};

class EmuTimerClocks : public ::testing::TestWithParam<bool> {};

TEST_P(EmuTimerClocks, BusyFramesAlternateBetweenTwoAndTwelveMilliseconds) {
  TDemoTimer T(GetParam());
  T.Start();
  T.Timer.SetOnTimer([&](TEmuTimer&) { T.Clock.Advance(2.0); });
  T.Timer.Execute();  // 0 ms since the last: sleeps 12.5 rounded to even
  std::vector<double> Latencies;
  for (int I = 0; I < 4; ++I) {
    T.Timer.Execute();
    Latencies.push_back(T.Timer.Latency());
  }
  EXPECT_EQ(T.Clock.Sleeps, (std::vector<int>{12, 10, 0, 10}));
  EXPECT_EQ(Latencies, (std::vector<double>{14.0, 2.0, 12.0, 2.0}));
}

TEST_P(EmuTimerClocks, FirstFrameAndUnprocessedFramesOweNothing) {
  TDemoTimer T(GetParam());
  T.Clock.Advance(3000.0);  // loading
  T.Timer.Execute();
  EXPECT_EQ(T.Timer.Accumulator(), 0.0);
  T.Clock.Advance(500.0);  // Process never ran since: dropped too
  T.Timer.Execute();
  EXPECT_EQ(T.Timer.Accumulator(), 0.0);
  T.Timer.Process(1.0);
  T.FrameAfter(60.0);
  EXPECT_EQ(T.Ticks, 3);
  EXPECT_EQ(T.Frames, 3);
}

TEST_P(EmuTimerClocks, DisabledTimerOnlyIdlesButKeepsMeasuring) {
  TDemoTimer T(GetParam());
  T.Timer.SetEnabled(false);
  T.Timer.Process(1.0);
  T.Clock.Advance(40.0);
  T.Timer.Execute();
  T.Timer.Execute();
  EXPECT_EQ(T.Clock.Sleeps, (std::vector<int>{5, 5}));
  EXPECT_EQ(T.Frames, 0);
  EXPECT_EQ(T.Timer.Accumulator(), 0.0);
  T.Timer.SetEnabled(true);
  T.Clock.Advance(20.0);
  T.Timer.Execute();
  EXPECT_EQ(T.Timer.Latency(), 25.0);  // from the last idle call, its sleep included
  EXPECT_EQ(T.Frames, 1);
}

INSTANTIATE_TEST_SUITE_P(HighResAndMilliseconds, EmuTimerClocks, ::testing::Bool());

TEST(EmuTimer, LatencyOfExactlyTheMinimumFrameTimeDoesNotSleep) {
  TDemoTimer T(true);
  T.Start();
  T.Clock.Advance(12.5);
  T.Timer.Execute();
  EXPECT_TRUE(T.Clock.Sleeps.empty());
  T.Clock.Advance(12.499);
  T.Timer.Execute();
  EXPECT_EQ(T.Clock.Sleeps, std::vector<int>{0});
}

TEST(EmuTimer, LongIntervalIsClampedToHundredTicks) {
  TDemoTimer T(true);
  T.Start();
  T.FrameAfter(5000.0);
  EXPECT_EQ(T.Timer.Delta(), 100.0);
  EXPECT_EQ(T.Ticks, 100);
}

TEST(EmuTimer, ProcessRunsWholeTicksAndKeepsTheFraction) {
  struct TCase {
    double OwedMs;  // at 20 ms per tick
    int Ticks;
    double Left;
  };
  for (const TCase& C : {TCase{55.0, 2, 0.75}, TCase{19.8, 0, 0.99}, TCase{20.0, 1, 0.0}}) {
    TDemoTimer T(true);
    T.Start();
    T.FrameAfter(C.OwedMs);
    EXPECT_EQ(T.Ticks, C.Ticks) << C.OwedMs;
    EXPECT_NEAR(T.Timer.Accumulator(), C.Left, 1e-9) << C.OwedMs;
  }
}

TEST(EmuTimer, ProcessWithoutHandlerStillUsesUpTheTicks) {
  TFakeClock Clock(true);
  TEmuTimer Timer(Clock);
  Timer.SetEnabled(true);
  Timer.SetSpeed(50.0);
  Clock.Advance(20.0);
  Timer.Execute();
  Timer.Process(1.0);
  Clock.Advance(70.0);
  Timer.Execute();
  Timer.Process(1.0);
  EXPECT_NEAR(Timer.Accumulator(), 0.5, 1e-9);
}

TEST(EmuTimer, SettersRaiseOutOfRangeValuesToTheirMinimum) {
  TFakeClock Clock(true);
  TEmuTimer Timer(Clock);
  EXPECT_EQ(Timer.Speed(), 60.0);
  EXPECT_EQ(Timer.MaxFPS(), 100);
  for (int Fps : {0, -7}) {
    Timer.SetMaxFPS(Fps);
    EXPECT_EQ(Timer.MaxFPS(), 1);
  }
  for (double Speed : {0.5, -3.0, std::nan("")}) {
    Timer.SetSpeed(Speed);
    EXPECT_EQ(Timer.Speed(), 1.0);
  }
  // The minimums take effect: a 1 fps frame limit, one tick per second.
  Timer.SetEnabled(true);
  Clock.Advance(1000.0);
  Timer.Execute();
  Timer.Process(1.0);
  Clock.Sleeps.clear();
  Clock.Advance(250.0);
  Timer.Execute();
  EXPECT_EQ(Clock.Sleeps, std::vector<int>{750});
  EXPECT_EQ(Timer.Delta(), 0.25);
}

TEST(EmuTimer, MillisecondCountWrapStillMeasuresTheTrueInterval) {
  TDemoTimer T(false, 0xFFFFFFE0u);
  T.Start();
  T.Clock.Advance(32.0);  // the count passes 2^32 here
  T.Timer.Execute();
  EXPECT_EQ(T.Timer.Latency(), 32.0);
}

}  // namespace
