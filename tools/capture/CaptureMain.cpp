// capture: see CaptureUsage. Exit status 0 on success, 1 when the archive
// or an output fails, 2 for a bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/CaptureShow.h"
#include "capture/MusicWav.h"
#include "common/ToolArgs.h"
#include "platform/Files.h"
#include "platform/ProgramOutput.h"
#include "platform/ProgramPath.h"
#include "shell/ArchiveSearch.h"

namespace {

constexpr int kProgressEvery = 25;

std::string Tool = "capture";
// A terminal shows the progress on one line, redrawn; a log gets a line each.
bool ProgressRedraws = false;

int Fail(const std::string& Message) {
  std::fprintf(stderr, "%s%s: %s\n", ProgressRedraws ? "\n" : "", Tool.c_str(), Message.c_str());
  return 1;
}

std::string ChosenArchive(const TCaptureOptions& O) {
  return O.Archive.empty() ? FindArchive(ProgramPath()) : O.Archive;
}

std::string Numbered(const std::string& Dir, const char* Stem, long long N) {
  char Name[32];
  std::snprintf(Name, sizeof Name, "%s_%06lld", Stem, N);
  return JoinPath(Dir, Name);
}

int Run(const TCaptureOptions& O) {
  const std::string ArchivePath = ChosenArchive(O);
  std::string Error;
  TCellFont Font;
  if (!LoadSquareCellFont(Font, Error)) return Fail(Error);
  TShowCapture Show;
  if (!Show.Load(ArchivePath, Error)) return Fail(ArchivePath + ": " + Error);

  for (const std::string* Dir : {&O.PngDir, &O.AnsiDir, &O.FramesDir})
    if (!Dir->empty() && !MakeDirectories(*Dir, Error)) return Fail(Error);

  for (const std::int32_t Tick : O.Ticks) {
    const TCharInfo* Cells = Show.Render(Tick);
    if (!O.PngDir.empty() && !WriteCellsPng(Numbered(O.PngDir, "tick", Tick) + ".png", Font, Cells, O.Scale))
      return Fail("cannot write a picture in " + O.PngDir);
    if (const std::string Name = Numbered(O.AnsiDir, "tick", Tick) + ".ans";
        !O.AnsiDir.empty() && !WriteCellsAnsi(Name, Cells, Error))
      return Fail(Name + ": " + Error);
  }

  const std::int64_t Frames = FrameCount(O);
  if (!O.FramesDir.empty()) {
    std::int32_t Clock = FrameTick(O, 0);
    for (std::int64_t K = 0; K < Frames; ++K) {
      // The update ticks between two frames run as in the show.
      for (const std::int32_t Next = FrameTick(O, K); Clock < Next; ++Clock) Show.Tick();
      if (!WriteCellsPng(Numbered(O.FramesDir, "frame", K) + ".png", Font, Show.Render(Clock), O.Scale))
        return Fail("cannot write a frame in " + O.FramesDir);
      if (K % kProgressEvery == 0 || K + 1 == Frames)
        std::fprintf(stderr, "%s%s: frame %lld of %lld (tick %d)%s", ProgressRedraws ? "\r" : "", Tool.c_str(),
                     static_cast<long long>(K + 1), static_cast<long long>(Frames), Clock, ProgressRedraws ? "" : "\n");
    }
    if (ProgressRedraws) std::fprintf(stderr, "\n");
  }
  if (!O.WavFile.empty()) {
    std::fprintf(stderr, "%s: rendering the music to %s\n", Tool.c_str(), O.WavFile.c_str());
    if (!WriteMusicWav(ArchivePath, O.From, static_cast<double>(Frames) / O.Fps, O.WavFile, Error)) return Fail(Error);
  }
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  Tool = RunName(Argv[0], "capture");
  FailExitOnLostOutput(Tool);
  ProgressRedraws = StandardErrorIsTerminal();
  TCaptureOptions Options;
  if (Argc == 2 && std::string(Argv[1]) == "--help") {
    std::fputs(CaptureUsage(Tool).c_str(), stdout);
    return 0;
  }
  try {
    Options = ParseCaptureOptions(std::vector<std::string>(Argv + 1, Argv + Argc));
  } catch (const TUsageError& E) {
    return UsageError(Tool, E.what());
  }
  return Run(Options);
}
