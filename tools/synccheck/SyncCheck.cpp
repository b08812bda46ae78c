#include "SyncCheck.h"

#include <algorithm>
#include <cstdlib>

#include "audio/BassApi.h"
#include "parts/DemoTypes.h"
#include "platform/SharedLibrary.h"
#include "shell/Dynamic_Bass.h"
#include "shell/EmuTimers.h"
#include "shell/Main.h"

namespace {

using TSteadyClock = std::chrono::steady_clock;

constexpr BassQword kNoPosition = ~BassQword{0};
// Each notification adds 2 to the position's count: 1 as it begins, 1 as it ends.
constexpr int kCountsPerRow = 2;

std::int32_t HeardTick(BassQword Position) {
  const auto Packed = static_cast<BassDword>(Position);
  return PackTick(static_cast<std::int32_t>(Packed & kBassPositionField),
                  static_cast<std::int32_t>(Packed >> kBassPositionRowShift));
}

void Count(TSyncReport& Report, const TSyncSample& Sample) {
  if (!Report.Samples.empty() && Sample.Heard / kTicksPerOrder < Report.Samples.back().Heard / kTicksPerOrder)
    ++Report.JumpsBack;
  const std::int32_t Signed = std::clamp(Sample.Clock - Sample.Heard, -TSyncReport::kSpread, TSyncReport::kSpread);
  ++Report.Spread[static_cast<std::size_t>(Signed + TSyncReport::kSpread)];
  const std::int32_t Difference = std::abs(Sample.Clock - Sample.Heard);
  if (Difference > Report.LargestDifference) {
    Report.LargestDifference = Difference;
    Report.WorstClock = Sample.Clock;
    Report.WorstHeard = Sample.Heard;
  }
  ++Report.Frames;
  Report.Samples.push_back(Sample);
}

}  // namespace

double RowsDue(double Seconds) { return Seconds * TDemoMain::kTickRate / kTicksPerRow; }

bool MeasureSync(double Seconds, TSyncReport& Report) {
  // The library the program loaded, by its soname; nothing new is loaded.
  TLibraryHandle Library = FindLoadedLibrary(kBassLibraryFile);
  if (!Library) return false;
  auto* GetPosition = reinterpret_cast<TBASS_ChannelGetPosition*>(LibraryEntry(Library, "BASS_ChannelGetPosition"));
  if (!GetPosition) {
    CloseSharedLibrary(Library);
    return false;
  }

  Report = {};
  Report.Samples.reserve(static_cast<std::size_t>(Seconds * TDemoMain::kMaxFPS) + 1);
  bool Failed = false;
  TEmuTimer Timer;
  Timer.SetSpeed(TDemoMain::kTickRate);
  Timer.SetMaxFPS(TDemoMain::kMaxFPS);
  Timer.SetEnabled(true);
  Timer.SetOnProcess([](TEmuTimer&) { DemoClock.fetch_add(1); });
  // Sampled where a frame draws: before its update ticks. The clock is read
  // between two equal, even notification counts: no row came in between. A
  // frame that meets a notification on its way goes unsampled, as the show
  // never waits for the audio thread.
  Timer.SetOnTimer([&](TEmuTimer& Sender) {
    TSyncSample Sample;
    const BassQword Position = GetPosition(MusicHandle, kBassPosMusicOrder);
    Sample.Clock = DemoClock.load();
    const BassQword After = GetPosition(MusicHandle, kBassPosMusicOrder);
    Failed = Position == kNoPosition;
    if (!Failed && Position == After && !(Position >> kBassPositionCountShift & 1)) {
      Sample.At = TSteadyClock::now();
      Sample.Heard = HeardTick(Position);
      Sample.HeardRows = static_cast<std::int64_t>(Position >> kBassPositionCountShift) / kCountsPerRow;
      Count(Report, Sample);
    }
    Sender.Process(1.0);
  });

  const auto End = TSteadyClock::now() + std::chrono::duration<double>(Seconds);
  while (!Failed && TSteadyClock::now() < End) Timer.Execute();
  CloseSharedLibrary(Library);
  if (Report.Frames > 1) {
    const TSyncSample& First = Report.Samples.front();
    const TSyncSample& Last = Report.Samples.back();
    Report.RowsHeard = Last.HeardRows - First.HeardRows;
    Report.RowsDue = RowsDue(std::chrono::duration<double>(Last.At - First.At).count());
  }
  return !Failed;
}
