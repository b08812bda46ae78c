/*
 * Polls the terminal's descriptor before each read and passes every chunk to the scanner, stamped
 * with the current time.
 */
#include "platform/Keyboard.h"

#include <poll.h>
#include <unistd.h>

#include "platform/Clock.h"

namespace {
// Bounds one call even when bytes keep arriving; the rest waits for the next.
constexpr int kMaxReads = 16;
constexpr std::size_t kReadBytes = 256;
}  // namespace

bool TKeyboard::Waiting(int TimeoutMs) const {
  pollfd Poll{FFd, POLLIN, 0};
  return FFd >= 0 && poll(&Poll, 1, TimeoutMs) > 0 && (Poll.revents & POLLIN);
}

bool TKeyboard::ReadOnce() {
  std::uint8_t Buffer[kReadBytes];
  const ssize_t N = read(FFd, Buffer, sizeof Buffer);
  if (N <= 0) return false;
  FScanner.Feed(Buffer, static_cast<std::size_t>(N), SystemClock().Milliseconds());
  return true;
}

bool TKeyboard::ReadWaiting() {
  // At most 16 reads of 256 bytes, 4096 in all; end of file or a failed read also counts as
  // drained.
  for (int I = 0; I < kMaxReads; ++I)
    if (!Waiting(0) || !ReadOnce()) return true;
  return !Waiting(0);
}

bool TKeyboard::ReadWithin(int TimeoutMs) {
  if (!Waiting(TimeoutMs)) return false;
  ReadWaiting();
  return true;
}

bool TKeyboard::EscapePressed() {
  // Reading comes first, so bytes already waiting can continue an open ESC before its age is
  // judged.
  const bool Drained = ReadWaiting();
  return FScanner.TakeEscape(SystemClock().Milliseconds(), Drained);
}
