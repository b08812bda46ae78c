// The program in the page: the same entry as in the terminal, with the
// page's audio library linked in under the audio library's file name.
#include <iostream>

#include <emscripten.h>

#include "audio/web/WebAudio.h"
#include "parts/DemoTypes.h"
#include "platform/Terminal.h"
#include "platform/web/BuiltinLibrary.h"
#include "platform/web/PageInput.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Globals.h"

// The demo clock, for the page to tell which tick its picture shows.
extern "C" EMSCRIPTEN_KEEPALIVE int q9web_demo_clock() { return DemoClock.load(); }

int main() {
  RegisterBuiltinLibrary(kBassLibraryFile, WebAudioEntry);
  ReadStandardInputFromPage();
  TGlobals Globals;
  const int Status = ProgramEntry(std::cout, EscapePressed);
  // A page outlives its program: the music's output must not.
  UnloadBassLibrary();
  return Status;
}
