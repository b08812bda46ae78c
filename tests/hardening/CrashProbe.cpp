// crashprobe SIGNAL CUT: a test-only program, never part of the product. It
// takes the terminal through the show's own console layer, shows a frame,
// sends the first half of an escape sequence or a glyph, as a crash in the
// middle of a frame leaves it, then raises SIGNAL (segv or abrt).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display/Consoles.h"

namespace {

struct TCut {
  const char* Name;
  const char* Bytes;
};
// A 24-bit colour code, the title and a code-page-437 glyph in UTF-8, each
// cut short.
constexpr TCut kCuts[] = {{"csi", "\x1b[38;2;12;3"}, {"osc", "\x1b]0;QUIL9 - cut ti"}, {"utf8", "\xe2\x96"}};

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3) return 2;
  const std::string_view SignalName = Argv[1];
  const char* Cut = nullptr;
  for (const TCut& C : kCuts)
    if (std::strcmp(Argv[2], C.Name) == 0) Cut = C.Bytes;
  if (!Cut || (SignalName != "segv" && SignalName != "abrt")) return 2;

  TConsole Screen;
  if (!Screen.Acquire()) return 1;
  for (int I = 0; I < kConsoleCells; ++I) Screen.Cells()[I] = TCharInfo{static_cast<std::uint16_t>(0xB0 + I % 3), 0x1E};
  Screen.Flush();
  if (write(STDOUT_FILENO, Cut, std::strlen(Cut)) < 0) return 1;
  if (SignalName == "abrt") std::abort();
  raise(SIGSEGV);
  return 1;
}
