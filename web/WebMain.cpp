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

// The demo clock, for the page to show which tick its terminal holds.
extern "C" EMSCRIPTEN_KEEPALIVE int q9web_demo_clock() { return DemoClock.load(); }

int main() {
  RegisterBuiltinLibrary(kBassLibraryFile, WebAudioEntry);
  ReadStandardInputFromPage();
  TGlobals Globals;
  return ProgramEntry(std::cout, EscapePressed);
}
