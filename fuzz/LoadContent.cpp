// Arbitrary bytes as the content archive: the program's whole loading
// sequence over them, audio on SDL's dummy driver, with fresh globals for
// every input. A failure must be reported and end the loading; the wait for
// Enter ends at once, standard input being at its end.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"
#include "scene3d/FluxMeshes4.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"

namespace {

std::string ScratchPath;

void RemoveScratch() { ::unlink(ScratchPath.c_str()); }

void MakeScratch() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/q9-fuzz-content-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) std::abort();
  ::close(fd);
  ScratchPath = pattern;
  std::atexit(RemoveScratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // FatalMessage reads a line: give it the end of input, and drop its text.
  const int null = ::open("/dev/null", O_RDONLY);
  if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) std::abort();
  ::close(null);
  std::cout.rdbuf(nullptr);
  MakeScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    TFileStreamEx file;
    if (!file.Open(ScratchPath, fmCreate) || file.Write(Data, Size) != Size) std::abort();
  }
  TGlobals globals;
  DemoMain->Archive().SetFileName(ScratchPath);
  const bool loaded = DemoMain->LoadContent();
  // Success means every mesh is in its place.
  if (loaded && FluxMeshes->Count() != kMeshCount) std::abort();
  DemoMain->FreeMusic();
  // The library stays loaded, as in the program, but gives its device back
  // for the next input.
  if (BassLibraryLoaded()) BASS_Free();
  return 0;
}
