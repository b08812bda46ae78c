// synccheck [seconds]: plays the archive's music (quil9inv in the current
// directory) through the program's own loading path and reports the largest
// difference between the demo clock and the row being heard. Exit code 1
// when it exceeds one row (4 ticks) or the music cannot be played.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SyncCheck.h"
#include "parts/DemoTypes.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Main.h"

int main(int argc, char** argv) {
  constexpr double kDefaultSeconds = 20.0;
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::printf("usage: synccheck [seconds]\n"
                "  plays the music of ./quil9inv for that long (default 20) and reports the largest\n"
                "  difference in ticks between the demo clock and the row being heard\n");
    return 0;
  }
  const double Seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  if (Seconds <= 0.0) {
    std::fprintf(stderr, "usage: synccheck [seconds]\n");
    return 2;
  }
  TDemoMain Main;
  if (!Main.InitAudio() || !Main.LoadMusic()) {
    const std::string Reason = AudioLibraryError();
    if (!Reason.empty()) std::fprintf(stderr, "synccheck: audio library: %s\n", Reason.c_str());
    return 1;
  }
  TSyncReport Report;
  const bool Measured = MeasureSync(Seconds, Report);
  Main.FreeMusic();
  UnloadBassLibrary();
  if (!Measured) {
    std::fprintf(stderr, "synccheck: the audio library cannot say which row is heard\n");
    return 1;
  }
  std::printf("%.1f s, %d frames, %d rows heard, %d jumps back\n", Seconds, Report.Frames, Report.RowsHeard,
              Report.JumpsBack);
  std::printf("largest difference: %d ticks (clock %d, heard %d)\n", Report.LargestDifference, Report.WorstClock,
              Report.WorstHeard);
  std::printf("frames by clock - heard:");
  for (int D = -TSyncReport::kSpread; D <= TSyncReport::kSpread; ++D)
    if (const int N = Report.Spread[static_cast<std::size_t>(D + TSyncReport::kSpread)]) std::printf(" %+d:%d", D, N);
  std::printf("\n");
  return Report.LargestDifference <= kTicksPerRow ? 0 : 1;
}
