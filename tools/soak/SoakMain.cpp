// soak: see kUsage. Each loop starts the clock at 0 again, as the show does
// when the music jumps back; one update tick runs after every frame.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "capture/CaptureShow.h"
#include "platform/ProgramPath.h"
#include "shell/ArchiveSearch.h"

namespace {

// The module's length: 35 orders of 256 ticks.
constexpr std::int32_t kLoopTicks = 8960;
constexpr long long kMaxGrowthBytes = 1 << 20;

long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

constexpr const char* kUsage =
    "usage: soak [--loops N] [--archive FILE]\n"
    "Renders the show N times over (default 2), every frame at 50 fps, and prints\n"
    "the resident memory after each loop; exit status 1 when a later loop ends\n"
    "1 MB or more away from the first. The archive is the demo's: ./quil9inv, else\n"
    "the build tree's, else the installed one.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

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
    if (i + 1 >= argc) return Usage();
    if (arg == "--loops") {
      loops = std::atoi(argv[++i]);
      if (loops < 1) return Usage();
    } else if (arg == "--archive") {
      archive = argv[++i];
    } else {
      return Usage();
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
    for (std::int32_t tick = 0; tick < kLoopTicks; ++tick) {
      (void)show.Render(tick);
      show.Tick();
    }
    const long long resident = ResidentBytes();
    if (loop == 1) first = resident;
    const long long growth = resident - first;
    grew = grew || std::llabs(growth) >= kMaxGrowthBytes;
    std::printf("soak: loop %d of %d: %d frames, resident %lld KiB (%+lld KiB)\n", loop, loops, kLoopTicks,
                resident / 1024, growth / 1024);
    std::fflush(stdout);
  }
  return grew ? 1 : 0;
}
