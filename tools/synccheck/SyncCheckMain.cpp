// synccheck [SECONDS]: plays the music of the archive the demo finds through the program's own loading path and reports
// the largest difference between the demo clock and the row being heard, and the rows heard against the rows real time
// made due. Exit code 1 when the difference exceeds one row (4 ticks), the rows heard stray more than 2 % from those
// due, or the music cannot be played.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SyncCheck.h"
#include "common/ToolArgs.h"
#include "parts/DemoTypes.h"
#include "platform/ProgramOutput.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Main.h"

namespace {
constexpr double kDefaultSeconds = 20.0;
constexpr double kRowsTolerance = 0.02;
constexpr double kMinSeconds = 0.1, kMaxSeconds = 3600.0;
std::string Usage(const std::string& Name) {
  return WithRunName(
      "usage: synccheck [SECONDS]\n"
      "Plays the music of the demo's archive (./quil9inv, else the build tree's, else\n"
      "the installed one) through the program's own loading path for SECONDS (0.1 to\n"
      "3600, default 20) and reports the largest difference in ticks between the demo\n"
      "clock and the row being heard, and the rows heard against the rows real time\n"
      "made due. The music is " +
          ShowLengthText() +
          " long;\n"
          "a run longer than that includes its jump back to the start.\n"
          "Exit status: 0 within one row (4 ticks) and 2 % of the rows due, 1 beyond either\n"
          "or when the music cannot be played, 2 a usage error.\n",
      "synccheck", Name);
}
}  // namespace

int main(int Argc, char** Argv) {
  const std::string Tool = RunName(Argv[0], "synccheck");
  FailExitOnLostOutput(Tool);
  if (Argc > 1 && std::string(Argv[1]) == "--help") {
    std::fputs(Usage(Tool).c_str(), stdout);
    return 0;
  }
  if (Argc > 2) return UsageError(Tool, "at most one argument, the seconds");
  double Seconds = kDefaultSeconds;
  if (Argc > 1) {
    const auto Parsed = ParseDecimal(Argv[1], kMinSeconds, kMaxSeconds);
    if (!Parsed) return UsageError(Tool, DecimalReason("SECONDS", kMinSeconds, kMaxSeconds, Argv[1]));
    Seconds = *Parsed;
  }
  // A failure has said why (and with no sound device, how to play silently).
  TDemoMain Main;
  if (!Main.InitAudio() || !Main.LoadMusic()) return 1;
  TSyncReport Report;
  const bool Measured = MeasureSync(Seconds, Report);
  Main.FreeMusic();
  UnloadBassLibrary();
  if (!Measured) {
    std::fprintf(stderr, "%s: the audio library cannot say which row is heard\n", Tool.c_str());
    return 1;
  }
  const double Ratio = Report.RowsDue > 0.0 ? static_cast<double>(Report.RowsHeard) / Report.RowsDue : 0.0;
  std::printf("%.1f s, %d frames, %lld rows heard of %.1f due (%.1f %%), %d jumps back\n", Seconds, Report.Frames,
              static_cast<long long>(Report.RowsHeard), Report.RowsDue, 100.0 * Ratio, Report.JumpsBack);
  std::printf("largest difference: %d ticks (clock %d, heard %d)\n", Report.LargestDifference, Report.WorstClock,
              Report.WorstHeard);
  std::printf("frames by clock - heard:");
  for (int D = -TSyncReport::kSpread; D <= TSyncReport::kSpread; ++D)
    if (const int N = Report.Spread[static_cast<std::size_t>(D + TSyncReport::kSpread)]) std::printf(" %+d:%d", D, N);
  std::printf("\n");
  const bool RowsKept = std::fabs(Ratio - 1.0) <= kRowsTolerance;
  return Report.LargestDifference <= kTicksPerRow && RowsKept ? 0 : 1;
}
