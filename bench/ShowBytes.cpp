// Terminal bytes per frame over one loop of the show as it plays at 80
// frames per second, for each colour mode and cell width, without and with
// REP: the median and 99th percentile of the frames that send anything, and
// of a whole frame (the screen redrawn, every --whole-th frame). Palette
// mode draws with the 16-colour codes once the terminal's palette holds the
// console's colours: its bytes are the 16-colour ones. Needs the built
// archive.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureShow.h"
#include "parts/DemoTypes.h"
#include "platform/TermEncoder.h"

namespace {

constexpr std::int32_t kLoopTicks = 8960;
constexpr int kFramesPerSecond = 80;
constexpr double kBytesPerKb = 1000.0;

constexpr const char* kUsage =
    "usage: bench_ShowBytes [--whole K] [--archive FILE]\n"
    "Encodes one loop of the show at 80 frames per second in every colour mode\n"
    "and cell width, and prints the bytes per frame that sends anything and per\n"
    "whole frame (every K-th frame redrawn whole, default 8): median and 99th\n"
    "percentile, in KB.\n";

struct TSetup {
  const char* Modes;  // the modes whose bytes these are
  TColorMode Mode;
  int Width;
  bool Repeat;
};

constexpr TSetup kSetups[] = {
    {"palette / 16", TColorMode::Ansi16, 2, false}, {"palette / 16", TColorMode::Ansi16, 2, true},
    {"palette / 16", TColorMode::Ansi16, 1, false}, {"palette / 16", TColorMode::Ansi16, 1, true},
    {"24-bit", TColorMode::TrueColor, 2, false},    {"24-bit", TColorMode::TrueColor, 2, true},
    {"24-bit", TColorMode::TrueColor, 1, false},    {"24-bit", TColorMode::TrueColor, 1, true},
};

struct TRun {
  std::unique_ptr<TTermEncoder> Changes, Whole;
  std::vector<std::size_t> Changed, Wholes;
};

std::unique_ptr<TTermEncoder> Encoder(const TSetup& S) {
  auto E = std::make_unique<TTermEncoder>(S.Mode, true, S.Repeat);
  E->Resize(kConsoleWidth * S.Width, kConsoleHeight, S.Width);
  return E;
}

double Kb(std::vector<std::size_t>& Bytes, double Share) {
  if (Bytes.empty()) return 0;
  const auto At = static_cast<std::size_t>(Share * static_cast<double>(Bytes.size() - 1));
  std::nth_element(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(At), Bytes.end());
  return static_cast<double>(Bytes[At]) / kBytesPerKb;
}

}  // namespace

int main(int Argc, char** Argv) {
  std::string Archive = Q9_BINARY_DIR "/quil9inv";
  long WholeEvery = 8;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--whole" && I + 1 < Argc) {
      WholeEvery = std::strtol(Argv[++I], nullptr, 10);
    } else if (Arg == "--archive" && I + 1 < Argc) {
      Archive = Argv[++I];
    } else {
      std::fputs(kUsage, Arg == "--help" ? stdout : stderr);
      return Arg == "--help" ? 0 : 2;
    }
  }
  if (WholeEvery < 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  TShowCapture Show;
  std::string Error;
  if (!Show.Load(Archive, Error)) {
    std::fprintf(stderr, "bench_ShowBytes: %s: %s\n", Archive.c_str(), Error.c_str());
    return 1;
  }
  std::vector<TRun> Runs;
  for (const TSetup& S : kSetups) Runs.push_back(TRun{Encoder(S), Encoder(S), {}, {}});
  const std::int64_t Frames = std::int64_t{kLoopTicks} * kFramesPerSecond / kTicksPerSecond;
  for (std::int64_t K = 0; K < Frames; ++K) {
    const TCharInfo* Cells = Show.Render(static_cast<std::int32_t>(K * kTicksPerSecond / kFramesPerSecond));
    for (TRun& R : Runs) {
      if (const std::size_t Size = R.Changes->Encode(Cells).size(); Size > 0) R.Changed.push_back(Size);
      if (K % WholeEvery != 0) continue;
      R.Whole->Invalidate();
      R.Wholes.push_back(R.Whole->Encode(Cells).size());
    }
  }
  std::printf("%-13s %-7s %-4s %9s %9s %9s %9s\n", "mode", "cells", "REP", "changed", "p99", "whole", "p99");
  for (std::size_t I = 0; I < Runs.size(); ++I) {
    const TSetup& S = kSetups[I];
    TRun& R = Runs[I];
    std::printf("%-13s %-7s %-4s %9.2f %9.2f %9.2f %9.2f\n", S.Modes, S.Width == 2 ? "square" : "single",
                S.Repeat ? "on" : "off", Kb(R.Changed, 0.5), Kb(R.Changed, 0.99), Kb(R.Wholes, 0.5),
                Kb(R.Wholes, 0.99));
  }
  std::printf("KB per frame: the median and 99th percentile over %zu changed frames and %zu whole ones\n",
              Runs[0].Changed.size(), Runs[0].Wholes.size());
  return 0;
}
