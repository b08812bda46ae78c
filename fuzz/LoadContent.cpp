// Arbitrary bytes as the content archive: the program's whole loading
// sequence over them, audio on SDL's dummy driver, with fresh globals for
// every input. A failure ends the loading with one message at most (the font
// step has none), a success with none; the wait for Enter ends at once,
// standard input being at its end.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"
#include "parts/ContentMeshes.h"
#include "scene3d/FluxMeshes4.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"

namespace {

constexpr std::string_view kPrompt = "Press return key to exit.";

std::string ScratchPath;
std::stringbuf Messages;

std::size_t Count(const std::string& Text, std::string_view Part) {
  std::size_t N = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

void RemoveScratch() { ::unlink(ScratchPath.c_str()); }

void MakeScratch() {
  const char* Dir = std::getenv("TMPDIR");
  std::string Pattern = std::string(Dir && *Dir ? Dir : "/tmp") + "/q9-fuzz-content-XXXXXX";
  const int Fd = ::mkstemp(Pattern.data());
  if (Fd < 0) std::abort();
  ::close(Fd);
  ScratchPath = Pattern;
  std::atexit(RemoveScratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // FatalMessage reads a line: give it the end of input, and keep its text.
  const int Null = ::open("/dev/null", O_RDONLY);
  if (Null < 0 || ::dup2(Null, STDIN_FILENO) < 0) std::abort();
  ::close(Null);
  std::cout.rdbuf(&Messages);
  MakeScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    // A scratch file rewritten in place: no need for the whole-or-nothing
    // writer's flush to disk on every run.
    std::ofstream File(ScratchPath, std::ios::binary | std::ios::trunc);
    if (!File.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size))) std::abort();
  }
  TGlobals Globals;
  DemoMain->Archive().SetFileName(ScratchPath);
  Messages.str("");
  const bool Loaded = DemoMain->LoadContent();
  const std::string Said = Messages.str();
  // Success means every mesh is in its place.
  if (Loaded && (FluxMeshes->Count() != kMeshCount || !Said.empty())) std::abort();
  if (!Loaded && Count(Said, kPrompt) > 1) std::abort();
  DemoMain->FreeMusic();
  // The library stays loaded, as in the program, but gives its device back
  // for the next input.
  if (BassLibraryLoaded()) BASS_Free();
  return 0;
}
