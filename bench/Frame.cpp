// The show's cost as the user pays it: a whole frame in the prologue (console
// clear, every part of the show, conversion, the terminal bytes of the flush), the start-up
// from exec to the first frame of the show, and the content build.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/KestrixDb.h"
#include "display/AsciiDraw.h"
#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "platform/TermEncoder.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

const std::string kArchive = Q9_BINARY_DIR "/quil9inv";
const std::string kProgram = Q9_BINARY_DIR "/bin/quil9inv";
constexpr const char* kFrameStart = "\x1b[?2026h";

void BM_PrologueFrame(benchmark::State& State) {
  TGlobals Globals;
  DisplaySurface = &AsciiDevice->Surface();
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
    Console->Clear();
    DisplaySurface->Clear(kOpaqueBlack);
    Parts->Render();
    AsciiDevice->Convert();
    Bytes += Encoder.Encode(Console->Cells()).size();
  }
  State.counters["bytes/frame"] = benchmark::Counter(double(Bytes) / double(State.iterations()));
  DemoClock.store(0);
}
BENCHMARK(BM_PrologueFrame)->Arg(100)->Arg(300)->Arg(640)->Arg(1056)->Arg(1500)->Unit(benchmark::kMillisecond);

// Exec in a pseudo-terminal of 80 x 50 until the first frame after the one
// that acquiring the terminal shows; then Escape.
void BM_StartToFirstFrame(benchmark::State& State) {
  for (auto _ : State) {
    winsize Size{50, 80, 0, 0};
    int Master = -1;
    const auto Start = TClock::now();
    const pid_t Child = forkpty(&Master, nullptr, nullptr, &Size);
    if (Child == 0) {
      if (chdir(Q9_BINARY_DIR) != 0) _exit(127);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string Output;
    int Frames = 0;
    while (Frames < 2 && TClock::now() - Start < std::chrono::seconds(20)) {
      pollfd P{Master, POLLIN, 0};
      if (poll(&P, 1, 5) <= 0) continue;
      char Buffer[65536];
      const ssize_t N = read(Master, Buffer, sizeof Buffer);
      if (N <= 0) break;
      Output.append(Buffer, static_cast<std::size_t>(N));
      Frames = 0;
      for (auto At = Output.find(kFrameStart); At != std::string::npos; At = Output.find(kFrameStart, At + 1)) ++Frames;
    }
    State.SetIterationTime(std::chrono::duration<double>(TClock::now() - Start).count());
    if (Frames < 2) State.SkipWithError("no frame of the show");
    const char Escape = 0x1B;
    if (write(Master, &Escape, 1) != 1) kill(Child, SIGTERM);
    for (char Buffer[4096]; read(Master, Buffer, sizeof Buffer) > 0;) {
    }
    waitpid(Child, nullptr, 0);
    close(Master);
  }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ContentBuild(benchmark::State& State) {
  const fs::path Out = fs::temp_directory_path() / ("q9bench-" + std::to_string(getpid()));
  const std::string Command = Q9_BINARY_DIR "/bin/mkcontent " + Out.string() + " > /dev/null";
  for (auto _ : State)
    if (std::system(Command.c_str()) != 0) State.SkipWithError("mkcontent failed");
  fs::remove(Out);
}
BENCHMARK(BM_ContentBuild)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
