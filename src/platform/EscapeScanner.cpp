/*
 * Tells a lone Escape key press from the escape sequences a terminal sends for other keys, byte by
 * byte. The state outlives a Feed call, so a sequence may be split between reads. An Escape with
 * nothing after it stays undecided until EndOfInput counts it as a press.
 */
#include "platform/Keyboard.h"

namespace {
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCsiIntro = '[';
constexpr std::uint8_t kSs3Intro = 'O';
constexpr std::uint8_t kCsiFinalFirst = 0x40, kCsiFinalLast = 0x7E;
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
        // In ESC [ 1 ; 5 A the digits and the semicolon lie below 0x40, so the sequence runs on
        // until A (0x41) ends it.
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
