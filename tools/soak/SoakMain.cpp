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
#include "platform/ProgramPath.h"
#include "shell/ArchiveSearch.h"

namespace {

constexpr std::int64_t kMaxLoops = 10000;
constexpr long long kMaxGrowthBytes = 1 << 20;

constexpr const char* kUsage =
    "usage: soak [--loops N] [--archive FILE]\n"
    "Renders the whole show (8960 ticks, 2 minutes 59.2 seconds of it) N times over,\n"
    "headless, every frame at 50 fps, and prints the resident memory after each loop.\n"
    "  --loops N       1 to 10000 (default 2)\n"
    "  --archive FILE  the content archive; the demo's by default: ./quil9inv, else\n"
    "                  the build tree's, else the installed one\n"
    "Exit status: 0, 1 when the archive fails or a later loop ends 1 MB or more away\n"
    "from the first, 2 a usage error.\n";
// kUsage spells the length out as text; this stops the build when kShowTicks changes and the text
// does not.
static_assert(kShowTicks == 8960, "the usage text states the show's length");

}  // namespace

int main(int argc, char** argv) {
  int loops = 2;
  std::string archive = FindArchive(ProgramPath());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg != "--loops" && arg != "--archive") return UsageError("soak", "unknown argument '" + arg + "'");
    if (i + 1 >= argc) return UsageError("soak", arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--archive") {
      archive = value;
    } else if (const auto n = ParseWholeNumber(value, 1, kMaxLoops)) {
      loops = static_cast<int>(*n);
    } else {
      return UsageError("soak", WholeNumberReason(arg, 1, kMaxLoops, value));
    }
  }
  TShowCapture show;
  std::string error;
  if (!show.Load(archive, error)) {
    std::fprintf(stderr, "soak: %s: %s\n", archive.c_str(), error.c_str());
    return 1;
  }
  long long first = 0;
  bool grew = false;
  for (int loop = 1; loop <= loops; ++loop) {
    // The same show object runs every loop, so what one loop fails to release is still there at
    // the next reading. The rendered frame is ignored, as only the memory counts.
    for (std::int32_t tick = 0; tick < kShowTicks; ++tick) {
      (void)show.Render(tick);
      show.Tick();
    }
    const long long resident = ResidentBytes();
    // The first loop is the baseline, as its reading already includes what loading and first use
    // took. With --loops 1 growth is 0 and so is the exit status.
    if (loop == 1) first = resident;
    const long long growth = resident - first;
    // Change counts in both directions, and a loop over the limit is remembered even if a later
    // one comes back: growths of 0, 1048576 and 0 bytes give exit status 1.
    grew = grew || std::llabs(growth) >= kMaxGrowthBytes;
    std::printf("soak: loop %d of %d: %d frames, resident %lld KiB (%+lld KiB)\n", loop, loops, kShowTicks,
                resident / 1024, growth / 1024);
    // Shows each line at once when output goes to a pipe or file.
    std::fflush(stdout);
  }
  return grew ? 1 : 0;
}
