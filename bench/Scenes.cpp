// What the scenes cost: one whole frame (console and display cleared, every
// part in its window, the conversion to cells) at three ticks of each scene,
// and one loop of the show at 80 frames per second with the terminal
// encoding of every frame, as a share of one core. Needs the built archive.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "capture/CaptureShow.h"
#include "platform/TermEncoder.h"

namespace {

constexpr int kTicksPerSecond = 50;
constexpr int kFramesPerSecond = 80;
constexpr std::int32_t kShowEnd = 8960;

TShowCapture* Show() {
  static const std::unique_ptr<TShowCapture> Loaded = [] {
    auto S = std::make_unique<TShowCapture>();
    std::string Error;
    if (!S->Load((std::filesystem::path(Q9_BINARY_DIR) / "quil9inv").string(), Error)) S.reset();
    return S;
  }();
  return Loaded.get();
}

double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

void Frame(benchmark::State& State) {
  TShowCapture* S = Show();
  if (!S) return State.SkipWithError("no archive in the build directory");
  const auto Tick = static_cast<std::int32_t>(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(S->Render(Tick));
}
// Three ticks in each window: prologue, industry, intro, techno, phoenix,
// epilogue; each set spans the scene's camera changes or phases.
BENCHMARK(Frame)
    ->ArgName("tick")
    ->Args({300})
    ->Args({1000})
    ->Args({1900})
    ->Args({2200})
    ->Args({2600})
    ->Args({3000})
    ->Args({3200})
    ->Args({3700})
    ->Args({4200})
    ->Args({4400})
    ->Args({4700})
    ->Args({5300})
    ->Args({5900})
    ->Args({6300})
    ->Args({7300})
    ->Args({8100})
    ->Args({8300})
    ->Args({8800})
    ->Unit(benchmark::kMicrosecond);

void WholeShow(benchmark::State& State) {
  TShowCapture* S = Show();
  if (!S) return State.SkipWithError("no archive in the build directory");
  TTermEncoder Encoder(TColorMode::TrueColor);
  constexpr std::int64_t kFrames = std::int64_t{kShowEnd} * kFramesPerSecond / kTicksPerSecond + 1;
  double Cpu = 0;
  for (auto _ : State) {
    const double Start = CpuSeconds();
    for (std::int64_t K = 0; K < kFrames; ++K) {
      const auto Tick = static_cast<std::int32_t>(K * kTicksPerSecond / kFramesPerSecond);
      benchmark::DoNotOptimize(Encoder.Encode(S->Render(Tick)).size());
    }
    Cpu += CpuSeconds() - Start;
  }
  const double Loops = static_cast<double>(State.iterations());
  State.counters["us_per_frame"] = Cpu / Loops / kFrames * 1e6;
  State.counters["core_share_at_80fps"] = Cpu / Loops / (double{kShowEnd} / kTicksPerSecond);
}
BENCHMARK(WholeShow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
