#include "SyncCheck.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "audio/BassApi.h"
#include "parts/DemoTypes.h"
#include "shell/EmuTimers.h"
#include "shell/Main.h"

namespace {

constexpr const char* kAudioLibrary = "libquil9audio.so";
constexpr BassQword kNoPosition = ~BassQword{0};

std::int32_t HeardTick(BassQword Position) {
  const auto Packed = static_cast<BassDword>(Position);
  return PackTick(static_cast<std::int32_t>(Packed & kBassPositionField),
                  static_cast<std::int32_t>(Packed >> kBassPositionRowShift));
}

}  // namespace

bool MeasureSync(double Seconds, TSyncReport& Report) {
  // The library the program loaded, by its soname; nothing new is loaded.
  void* Library = dlopen(kAudioLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (!Library) return false;
  auto* GetPosition = reinterpret_cast<TBASS_ChannelGetPosition*>(dlsym(Library, "BASS_ChannelGetPosition"));
  if (!GetPosition) {
    dlclose(Library);
    return false;
  }

  Report = {};
  std::int32_t LastHeard = -1;
  bool Failed = false;
  TEmuTimer Timer;
  Timer.SetSpeed(TDemoMain::kTickRate);
  Timer.SetMaxFPS(TDemoMain::kMaxFPS);
  Timer.SetEnabled(true);
  Timer.SetOnProcess([](TEmuTimer&) { DemoClock.fetch_add(1); });
  // Sampled where a frame draws: before its update ticks. The clock is read
  // between two equal, even notification counts: no row came in between.
  Timer.SetOnTimer([&](TEmuTimer& Sender) {
    std::int32_t Clock = 0;
    BassQword Position = 0;
    for (BassQword After = 1; !Failed && Position != After;) {
      Position = GetPosition(MusicHandle, kBassPosMusicOrder);
      Clock = DemoClock.load();
      After = GetPosition(MusicHandle, kBassPosMusicOrder);
      Failed = Position == kNoPosition;
      if (Position >> kBassPositionCountShift & 1) After = ~Position;
    }
    const std::int32_t Heard = HeardTick(Position);
    ++Report.Frames;
    if (Heard != LastHeard) {
      if (LastHeard >= 0) ++Report.RowsHeard;
      if (LastHeard >= 0 && Heard / kTicksPerOrder < LastHeard / kTicksPerOrder) ++Report.JumpsBack;
      LastHeard = Heard;
    }
    const std::int32_t Signed = std::clamp(Clock - Heard, -TSyncReport::kSpread, TSyncReport::kSpread);
    ++Report.Spread[static_cast<std::size_t>(Signed + TSyncReport::kSpread)];
    const std::int32_t Difference = std::abs(Clock - Heard);
    if (Difference > Report.LargestDifference) {
      Report.LargestDifference = Difference;
      Report.WorstClock = Clock;
      Report.WorstHeard = Heard;
    }
    Sender.Process(1.0);
  });

  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (!Failed && std::chrono::steady_clock::now() < End) Timer.Execute();
  dlclose(Library);
  return !Failed;
}

std::string AudioLibraryError() {
  void* Library = dlopen(kAudioLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (!Library) return {};
  auto* ErrorText = reinterpret_cast<TQ9Audio_ErrorText*>(dlsym(Library, "Q9Audio_ErrorText"));
  std::string Text = ErrorText ? ErrorText() : "";
  dlclose(Library);
  return Text;
}
