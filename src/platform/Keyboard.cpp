#include "platform/Keyboard.h"

#include <poll.h>
#include <unistd.h>

#include "platform/Terminal.h"

namespace {
// Bounds one poll even when bytes keep arriving.
constexpr int kMaxReads = 16;
}  // namespace

bool EscapePressed() {
  static TEscapeScanner Scanner;
  bool Pressed = TerminalQuitRequested();
  const int Fd = TerminalInputDescriptor();
  if (Fd < 0) return Pressed;
  std::uint8_t Buffer[256];
  for (int I = 0; I < kMaxReads; ++I) {
    pollfd Poll{Fd, POLLIN, 0};
    if (poll(&Poll, 1, 0) <= 0 || !(Poll.revents & POLLIN)) break;
    const ssize_t N = read(Fd, Buffer, sizeof Buffer);
    if (N <= 0) break;
    Pressed |= Scanner.Feed(Buffer, static_cast<std::size_t>(N));
  }
  return Scanner.EndOfInput() || Pressed;
}
