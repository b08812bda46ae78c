// soak: see kUsage. Each loop starts the clock at 0 again, as the show does
// when the music jumps back; one update tick runs after every frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/CaptureShow.h"
#include "common/ToolArgs.h"
#include "parts/DemoTypes.h"
#include "platform/Process.h"
#include "platform/ProgramOutput.h"
#include "platform/ProgramPath.h"
#include "shell/ArchiveSearch.h"

namespace {

constexpr std::int64_t kMaxLoops = 10000;
constexpr long long kMaxGrowthBytes = 1 << 20;

std::string Usage() {
  return "usage: soak [--loops N] [--archive FILE]\n"
         "Renders the whole show's scenes (ticks 0 to 8959 of " +
         ShowLengthText() +
         ")\n"
         "N times over, headless, every frame at 50 fps, and prints the resident memory\n"
         "after each loop.\n"
         "  --loops N       1 to 10000 (default 2)\n"
         "  --archive FILE  the content archive; the demo's by default: ./quil9inv, else\n"
         "                  the build tree's, else the installed one\n"
         "Exit status: 0, 1 when the archive fails or a later loop ends 1 MB or more away\n"
         "from the first, 2 a usage error.\n";
}
static_assert(kShowTicks == 8960, "the usage text states the show's length");

}  // namespace

int main(int Argc, char** Argv) {
  FailExitOnLostOutput(RunName(Argv[0], "soak"));
  int Loops = 2;
  std::string Archive = FindArchive(ProgramPath());
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--help") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
    if (Arg != "--loops" && Arg != "--archive") return UsageError("soak", "unknown argument '" + Arg + "'");
    if (I + 1 >= Argc) return UsageError("soak", Arg + " needs a value");
    const std::string Value = Argv[++I];
    if (Arg == "--archive") {
      Archive = Value;
    } else if (const auto N = ParseWholeNumber(Value, 1, kMaxLoops)) {
      Loops = static_cast<int>(*N);
    } else {
      return UsageError("soak", WholeNumberReason(Arg, 1, kMaxLoops, Value));
    }
  }
  TShowCapture Show;
  std::string Error;
  if (!Show.Load(Archive, Error)) {
    std::fprintf(stderr, "soak: %s: %s\n", Archive.c_str(), Error.c_str());
    return 1;
  }
  long long First = 0;
  bool Grew = false;
  for (int Loop = 1; Loop <= Loops; ++Loop) {
    for (std::int32_t Tick = 0; Tick < kShowTicks; ++Tick) {
      (void)Show.Render(Tick);
      Show.Tick();
    }
    const long long Resident = ResidentBytes();
    if (Loop == 1) First = Resident;
    const long long Growth = Resident - First;
    Grew = Grew || std::llabs(Growth) >= kMaxGrowthBytes;
    std::printf("soak: loop %d of %d: %d frames, resident %lld KiB (%+lld KiB)\n", Loop, Loops, kShowTicks,
                Resident / 1024, Growth / 1024);
    std::fflush(stdout);
  }
  return Grew ? 1 : 0;
}
