// The show's cost as the user pays it: a whole frame in the prologue (console
// clear, every part of the show, conversion, the terminal bytes of the flush), the start-up
// from exec to the first frame of the show, and the content build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "archive/KestrixDb.h"
#include "display/Consoles.h"
#include "parts/DemoFrame.h"
#include "parts/DemoTypes.h"
#include "platform/TermEncoder.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"
#include "support/FakeTerminal.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

const std::string kArchive = Q9_BINARY_DIR "/quil9inv";
const std::string kProgram = Q9_BINARY_DIR "/bin/quil9inv";
constexpr std::string_view kShowTitle = "\x1b]0;QUIL9 - ";
constexpr std::string_view kAcquireFrame = "\x1b[2J";  // acquiring shows one blank frame

void BM_PrologueFrame(benchmark::State& State) {
  TGlobals Globals;
  DemoMain->Archive().SetFileName(kArchive);
  std::string FailedKey;
  if (!DemoMain->LoadTables() || !LoadFontsAndMeshes(*DemoMain, FailedKey)) {
    State.SkipWithError("the built archive does not load");
    return;
  }
  DemoMain->CreateParts();
  TTermEncoder Encoder(TColorMode::TrueColor);
  Encoder.Resize(kConsoleWidth, kConsoleHeight);
  const auto Tick = static_cast<std::int32_t>(State.range(0));
  std::size_t Bytes = 0;
  std::int32_t Step = 0;
  for (auto _ : State) {
    // Two neighbouring ticks in turn, so every flush has changes to send.
    DemoClock.store(Tick + (Step ^= 1));
    DrawFrame();
    Bytes += Encoder.Encode(Console->Cells()).size();
  }
  State.counters["bytes/frame"] = benchmark::Counter(double(Bytes) / double(State.iterations()));
  DemoClock.store(0);
}
BENCHMARK(BM_PrologueFrame)->Arg(100)->Arg(300)->Arg(640)->Arg(1056)->Arg(1500)->Unit(benchmark::kMillisecond);

// Exec in a pseudo-terminal of 80 x 50 until the terminal is acquired (the
// start-up queries answered, or their time up) and until the show's first
// frame after loading; then Escape. Arg 1: a terminal that answers every
// query at once; 0: one that answers nothing.
void BM_StartToFirstFrame(benchmark::State& State) {
  faketerm::TSetup Setup;
  Setup.Program = kProgram;
  Setup.Directory = Q9_BINARY_DIR;
  Setup.Environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "SDL_AUDIODRIVER=dummy", "TERM=xterm-256color"};
  if (State.range(0)) Setup.Answers = faketerm::kAnswerAll;
  double Acquired = 0;
  for (auto _ : State) {
    faketerm::TFakeTerminal T(Setup);
    std::size_t ShowAt = std::string::npos;  // the first byte after the show's title
    const auto Deadline = TClock::now() + std::chrono::seconds(20);
    while (TClock::now() < Deadline) {
      const std::string Out = T.Output();
      const std::size_t Title = Out.find(kShowTitle);
      const std::size_t Bell = Title == std::string::npos ? Title : Out.find('\a', Title);
      if (Bell != std::string::npos && Out.size() > Bell + 1) {
        ShowAt = Bell + 2;
        Acquired += T.SecondsUntilSize(Out.find(kAcquireFrame) + 1);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ShowAt == std::string::npos) {
      State.SkipWithError("no frame of the show");
      break;
    }
    State.SetIterationTime(T.SecondsUntilSize(ShowAt));
    T.Type("\x1b");
    T.Wait();
  }
  State.counters["acquired_ms"] = benchmark::Counter(1000 * Acquired / double(State.iterations()));
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgName("answers")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ContentBuild(benchmark::State& State) {
  const fs::path Out = fs::temp_directory_path() / ("q9bench-" + std::to_string(getpid()));
  const std::string Command = Q9_BINARY_DIR "/bin/mkcontent " + Out.string() + " > /dev/null";
  for (auto _ : State)
    if (std::system(Command.c_str()) != 0) State.SkipWithError("mkcontent failed");
  fs::remove(Out);
}
BENCHMARK(BM_ContentBuild)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
