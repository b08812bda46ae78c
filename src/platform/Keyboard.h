// The keys of the terminal the show runs in, read without blocking: bytes
// wait in the terminal until read, so a press between frames is kept. The
// terminal's replies to queries arrive here too and go to the scanner's sink.
#pragma once

#include "platform/KeyScanner.h"

class TKeyboard {
public:
  explicit TKeyboard(int Fd) : FFd(Fd) {}
  TKeyboard(const TKeyboard&) = delete;
  TKeyboard& operator=(const TKeyboard&) = delete;

  TKeyScanner& Scanner() { return FScanner; }
  // Reads what is waiting, up to a bound per call; true when nothing more waits.
  bool ReadWaiting();
  // Waits up to TimeoutMs for input, then reads what is waiting; false when
  // nothing came.
  bool ReadWithin(int TimeoutMs);
  // True once per press of Escape (see TKeyScanner).
  bool EscapePressed();

private:
  bool Waiting(int TimeoutMs) const;
  bool ReadOnce();

  int FFd;
  TKeyScanner FScanner;
};
