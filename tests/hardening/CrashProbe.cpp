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

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view signalName = argv[1];
  const char* cut = nullptr;
  for (const TCut& c : kCuts)
    if (std::strcmp(argv[2], c.Name) == 0) cut = c.Bytes;
  if (!cut || (signalName != "segv" && signalName != "abrt")) return 2;

  TConsole console;
  if (!console.Acquire()) return 1;
  for (int i = 0; i < kConsoleCells; ++i)
    console.Cells()[i] = TCharInfo{static_cast<std::uint16_t>(0xB0 + i % 3), 0x1E};
  console.Flush();
  if (write(STDOUT_FILENO, cut, std::strlen(cut)) < 0) return 1;
  if (signalName == "abrt") std::abort();
  raise(SIGSEGV);
  return 1;
}
