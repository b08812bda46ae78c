#include "platform/Keyboard.h"

#include "platform/web/Yield.h"

// The key bytes the page's terminal produced since the last call (xterm.js's
// input, as a terminal sends them); returns how many it copied.
extern "C" int q9web_take_keys(std::uint8_t* Buffer, int Room);

namespace {
constexpr int kKeyRoom = 256;
}  // namespace

// Called once a frame by the main loop: the frame's turn for the page too.
bool EscapePressed() {
  static TEscapeScanner Scanner;
  YieldIfNoTurnSinceLast();
  std::uint8_t Buffer[kKeyRoom];
  bool Pressed = false;
  for (int N; (N = q9web_take_keys(Buffer, kKeyRoom)) > 0;)
    Pressed |= Scanner.Feed(Buffer, static_cast<std::size_t>(N));
  return Scanner.EndOfInput() || Pressed;
}
