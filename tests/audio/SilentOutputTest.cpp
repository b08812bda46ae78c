// The silent output against the clock on the wall: each row notified when
// real time makes it due, a stall of its thread caught up at once, a stop
// longer than it catches up skipped, and both ways of asking for it.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "AudioFixture.h"

namespace {

using namespace std::chrono_literals;

class SilentOutput : public TAudioLibraryTest {
protected:
  // Plays the test module with Log and Stall registered before it starts;
  // returns when Rows rows have been notified.
  TSteadyClock::time_point Play(TSyncLog& Log, TStall& Stall, int Rows) {
    EXPECT_EQ(Init(kBassDefaultDevice, TestModule::kRate, 0, nullptr, nullptr), kTrue) << ErrorText();
    const BassHandle Music = LoadTestModule();
    EXPECT_NE(ChannelSetSync(Music, kBassSyncMusicPos, kBassMatchAllPositions, TSyncLog::Proc, &Log), 0u);
    EXPECT_NE(ChannelSetSync(Music, kBassSyncMusicPos, kBassMatchAllPositions, TStall::Proc, &Stall), 0u);
    const TSteadyClock::time_point Played = TSteadyClock::now();
    EXPECT_EQ(ChannelPlay(Music, kTrue), kTrue);
    EXPECT_TRUE(Log.WaitFor(Rows));
    EXPECT_EQ(Free(), kTrue);
    EXPECT_TRUE(Stall.Done());
    return Played;
  }
};

std::chrono::duration<double, std::milli> Median(std::vector<std::chrono::duration<double, std::milli>> Values) {
  if (Values.empty()) return {};
  std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2), Values.end());
  return Values[Values.size() / 2];
}

TEST_F(SilentOutput, NotifiesEachRowWhenDueAndCatchesUpAfterAStall) {
  struct TCase {
    const char* Name;
    const char* Value;
  };
  // SDL is not asked at all: its driver may even be one that does not exist.
  const TCase Cases[] = {{"QUIL9_AUDIO", "silent"}, {"SDL_AUDIODRIVER", "dummy"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScopedEnv Scoped;
    Scoped.Set("SDL_AUDIODRIVER", "q9-no-such-driver");
    Scoped.Set(Case.Name, Case.Value);
    TSyncLog Log;
    TStall Stall;
    Stall.AtNotification = 10;
    Stall.Length = 1s;
    constexpr int kRows = 45;
    const TSteadyClock::time_point Played = Play(Log, Stall, kRows);

    // Row N falls due N rows after the start, a buffer or two after the
    // play (never a row later): each is told then, except those due while
    // the thread stood, which come together as it ends.
    const TSteadyClock::time_point Due = Log.RowZeroDue();
    EXPECT_LE(std::chrono::abs(Due - Played), TestModule::kRowTime / 2);
    const TSteadyClock::time_point Settled = Stall.EndedAt() + 100ms;
    std::vector<std::chrono::duration<double, std::milli>> Before, After;
    for (int Row = 0; Row < kRows; ++Row) {
      const auto Late = Log.When(Row) - (Due + Row * TestModule::kRowTime);
      if (Row < Stall.AtNotification) Before.emplace_back(Late);
      if (Log.When(Row) > Settled) After.emplace_back(Late);
    }
    ASSERT_GE(After.size(), 15u);
    for (const auto& Rows : {Before, After}) EXPECT_LE(Median(Rows), TestModule::kRowTime / 2);
    const std::vector<std::uint32_t> Seen = Log.Seen();
    EXPECT_EQ(Seen, TestModule::PlayedPositions(Seen.size()));
  }
}

TEST_F(SilentOutput, SkipsAStopLongerThanItCatchesUp) {
  TScopedEnv Scoped;
  Scoped.Set("QUIL9_AUDIO", "silent");
  TSyncLog Log;
  TStall Stall;
  Stall.AtNotification = 5;
  Stall.Length = 3s;  // past the 2 s it would catch up
  constexpr int kRows = 20;
  Play(Log, Stall, kRows);

  // The music goes on from where it stood, a row at a time.
  int Burst = 0;
  for (int Row = Stall.AtNotification; Row < kRows; ++Row) Burst += Log.When(Row) < Stall.EndedAt() + 100ms;
  EXPECT_LE(Burst, 3);
  const std::vector<std::uint32_t> Seen = Log.Seen();
  EXPECT_EQ(Seen, TestModule::PlayedPositions(Seen.size()));
}

}  // namespace
