// One loop of the show as it plays: every tick drawn and converted in order,
// one update tick after each (as the soak runs it), each frame timed in the
// thread's CPU time. Prints the median, 99th percentile and worst frame over
// the loop and per scene, the loop's total, and the ticks of the worst
// frames. With --loops N each tick keeps its least time of the N loops: a
// busy machine only ever adds time. --stride K draws every K-th tick only
// (for instruction counts under a simulator), --from and --to a span of the
// loop (to profile the worst frames). Needs the built archive.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "capture/CaptureShow.h"
#include "parts/DemoParts.h"
#include "scenes/EpiloguePart.h"
#include "scenes/IndustryPart.h"
#include "scenes/IntroPart.h"
#include "scenes/PhoenixPart.h"
#include "scenes/ProloguePart.h"
#include "scenes/TechnoPart.h"

namespace {

// The module's length: 35 orders of 256 ticks.
constexpr std::int32_t kLoopTicks = 8960;
constexpr int kWorstShown = 8;
constexpr double kNsPerMs = 1e6;

constexpr const char* kUsage =
    "usage: bench_ShowLoop [--loops N] [--stride K] [--from T] [--to T] [--archive FILE]\n"
    "Draws and converts every K-th tick (default every tick) of one loop of the\n"
    "show, or of ticks T to T, N times over (default 3), and prints the CPU time\n"
    "per frame: median, 99th percentile and worst, overall and per scene, and\n"
    "the worst ticks.\n";

std::int64_t ThreadNs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return std::int64_t{T.tv_sec} * 1'000'000'000 + T.tv_nsec;
}

struct TSceneWindow {
  const char* Name;
  std::int32_t Start = 0, End = 0;
};

template <class T>
bool IsA(const TDemoPart* Part) {
  return dynamic_cast<const T*>(Part) != nullptr;
}

const char* SceneName(const TDemoPart* Part) {
  if (IsA<TProloguePart>(Part)) return "prologue";
  if (IsA<TIndustryPart>(Part)) return "industry";
  if (IsA<TIntroPart>(Part)) return "intro";
  if (IsA<TTechnoPart>(Part)) return "techno";
  if (IsA<TPhoenixPart>(Part)) return "phoenix";
  if (IsA<TEpiloguePart>(Part)) return "epilogue";
  return nullptr;
}

// The 3D scenes in the order of their windows.
std::vector<TSceneWindow> SceneWindows() {
  std::vector<TSceneWindow> Windows;
  for (int I = 0; I < Parts->Count(); ++I)
    if (const char* Name = SceneName(Parts->Items(I)))
      Windows.push_back({Name, Parts->Items(I)->StartTick, Parts->Items(I)->EndTick});
  std::sort(Windows.begin(), Windows.end(), [](auto& A, auto& B) { return A.Start < B.Start; });
  return Windows;
}

struct TFrame {
  std::int32_t Tick;
  std::int64_t Ns;
};

// Nearest rank: the smallest time that Share of the frames do not exceed.
double PercentileMs(std::vector<std::int64_t> Ns, double Share) {
  std::sort(Ns.begin(), Ns.end());
  const auto Rank = static_cast<std::size_t>(Share * static_cast<double>(Ns.size()) + 0.999999);
  return static_cast<double>(Ns[std::clamp<std::size_t>(Rank, 1, Ns.size()) - 1]) / kNsPerMs;
}

void PrintRow(const char* Name, const std::vector<TFrame>& Frames) {
  if (Frames.empty()) return;
  std::vector<std::int64_t> Ns;
  std::int64_t Total = 0;
  const TFrame* Worst = &Frames.front();
  for (const TFrame& F : Frames) {
    Ns.push_back(F.Ns);
    Total += F.Ns;
    if (F.Ns > Worst->Ns) Worst = &F;
  }
  std::printf("%-9s %6zu %8.3f %8.3f %8.3f %6d %10.1f\n", Name, Frames.size(), PercentileMs(Ns, 0.5),
              PercentileMs(Ns, 0.99), static_cast<double>(Worst->Ns) / kNsPerMs, Worst->Tick,
              static_cast<double>(Total) / kNsPerMs);
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int Argc, char** Argv) {
  int Loops = 3, Stride = 1;
  std::int32_t From = 0, To = kLoopTicks - 1;
  std::string Archive = Q9_BINARY_DIR "/quil9inv";
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (I + 1 >= Argc) return Usage();
    if (Arg == "--loops") {
      Loops = std::atoi(Argv[++I]);
    } else if (Arg == "--stride") {
      Stride = std::atoi(Argv[++I]);
    } else if (Arg == "--from") {
      From = std::atoi(Argv[++I]);
    } else if (Arg == "--to") {
      To = std::atoi(Argv[++I]);
    } else if (Arg == "--archive") {
      Archive = Argv[++I];
    } else {
      return Usage();
    }
  }
  if (Loops < 1 || Stride < 1 || From < 0 || To >= kLoopTicks || To < From) return Usage();

  TShowCapture Show;
  std::string Error;
  if (!Show.Load(Archive, Error)) {
    std::fprintf(stderr, "bench_ShowLoop: %s: %s\n", Archive.c_str(), Error.c_str());
    return 1;
  }
  std::vector<TFrame> Frames;
  for (std::int32_t Tick = From; Tick <= To; Tick += Stride) Frames.push_back({Tick, INT64_MAX});
  for (int Loop = 0; Loop < Loops; ++Loop)
    for (TFrame& F : Frames) {
      const std::int64_t Start = ThreadNs();
      (void)Show.Render(F.Tick);
      F.Ns = std::min(F.Ns, ThreadNs() - Start);
      Show.Tick();
    }

  std::printf("CPU time per frame in ms, least of %d loops, every %d. tick\n", Loops, Stride);
  std::printf("%-9s %6s %8s %8s %8s %6s %10s\n", "scene", "frames", "median", "p99", "worst", "at", "total");
  PrintRow("all", Frames);
  for (const TSceneWindow& W : SceneWindows()) {
    std::vector<TFrame> In;
    for (const TFrame& F : Frames)
      if (W.Start <= F.Tick && F.Tick <= W.End) In.push_back(F);
    PrintRow(W.Name, In);
  }
  std::vector<TFrame> Worst = Frames;
  const auto Shown = std::min<std::size_t>(kWorstShown, Worst.size());
  std::partial_sort(Worst.begin(), Worst.begin() + static_cast<std::ptrdiff_t>(Shown), Worst.end(),
                    [](const TFrame& A, const TFrame& B) { return A.Ns > B.Ns; });
  std::printf("worst frames:");
  for (std::size_t I = 0; I < Shown; ++I)
    std::printf(" %d (%.3f)", Worst[I].Tick, static_cast<double>(Worst[I].Ns) / kNsPerMs);
  std::printf("\n");
  return 0;
}
