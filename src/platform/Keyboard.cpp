#include "platform/Keyboard.h"

#include <poll.h>
#include <unistd.h>

#include "platform/Terminal.h"

namespace {
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCsiIntro = '[';
constexpr std::uint8_t kSs3Intro = 'O';
constexpr std::uint8_t kCsiFinalFirst = 0x40, kCsiFinalLast = 0x7E;
// Bounds one poll even when bytes keep arriving.
constexpr int kMaxReads = 16;
}  // namespace

bool TEscapeScanner::Feed(const std::uint8_t* Bytes, std::size_t Count) {
  bool Pressed = false;
  for (std::size_t I = 0; I < Count; ++I) {
    const std::uint8_t B = Bytes[I];
    switch (FState) {
      case TState::Ground:
        if (B == kEsc) FState = TState::Escape;
        break;
      case TState::Escape:
        if (B == kEsc)
          Pressed = true;  // the first of two was a lone one
        else
          FState = B == kCsiIntro ? TState::Csi : B == kSs3Intro ? TState::Ss3 : TState::Ground;
        break;
      case TState::Csi:
        if (B == kEsc)
          FState = TState::Escape;
        else if (B >= kCsiFinalFirst && B <= kCsiFinalLast)
          FState = TState::Ground;
        break;
      case TState::Ss3:
        FState = B == kEsc ? TState::Escape : TState::Ground;
        break;
    }
  }
  return Pressed;
}

bool TEscapeScanner::EndOfInput() {
  if (FState != TState::Escape) return false;
  FState = TState::Ground;
  return true;
}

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
