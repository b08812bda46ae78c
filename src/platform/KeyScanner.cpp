#include "platform/KeyScanner.h"

namespace {
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCsiIntro = '[';
constexpr std::uint8_t kSs3Intro = 'O';
constexpr std::uint8_t kDcsIntro = 'P';
constexpr std::uint8_t kOscIntro = ']';
constexpr std::uint8_t kStringTerminator = '\\';
constexpr std::uint8_t kCsiFinalFirst = 0x40, kCsiFinalLast = 0x7E;

// SOS, PM and APC run like DCS to their terminator; only DCS and OSC are read.
constexpr bool OpensString(std::uint8_t B) { return B == 'X' || B == '^' || B == '_'; }
}  // namespace

void TKeyScanner::Begin(TState State, TTermReply::TKind Kind) {
  FState = State;
  FKind = Kind;
  FLength = 0;
  FOverflow = false;
}

void TKeyScanner::Keep(std::uint8_t B) {
  if (FLength < kBodyBytes) FBody[FLength++] = static_cast<char>(B);
  else FOverflow = true;
}

void TKeyScanner::Finish(char Final) {
  FState = TState::Ground;
  if (FSink && !FOverflow) FSink(TTermReply{FKind, std::string_view(FBody, FLength), Final});
}

void TKeyScanner::Step(std::uint8_t B) {
  switch (FState) {
    case TState::Ground:
      if (B == kEsc) FState = TState::Escape;
      break;
    case TState::Escape:
      if (B == kEsc) {
        ++FPresses;  // the first of two had nothing after it
      } else if (B == kCsiIntro) {
        Begin(TState::Csi, TTermReply::TKind::Csi);
      } else if (B == kDcsIntro || B == kOscIntro || OpensString(B)) {
        Begin(TState::String, B == kOscIntro ? TTermReply::TKind::Osc : TTermReply::TKind::Dcs);
        FCollect = B == kDcsIntro || B == kOscIntro;
      } else {
        FState = B == kSs3Intro ? TState::Ss3 : TState::Ground;  // else Alt with a key
      }
      break;
    case TState::Csi:
      if (B == kEsc) FState = TState::Escape;
      else if (B >= kCsiFinalFirst && B <= kCsiFinalLast) Finish(static_cast<char>(B));
      else Keep(B);
      break;
    case TState::Ss3:
      FState = B == kEsc ? TState::Escape : TState::Ground;
      break;
    case TState::String:
      if (B == kEsc) FState = TState::StringEscape;
      else if (B == kBel && FKind == TTermReply::TKind::Osc) Finish(0);  // OSC may end with BEL
      else Keep(B);
      break;
    case TState::StringEscape:
      if (B == kStringTerminator) {
        if (FCollect) Finish(0);
        else FState = TState::Ground;
      } else {
        // An ESC inside a string ends it and starts a new sequence: urxvt
        // ends its OSC answers so, right before the next answer's ESC.
        if (FKind == TTermReply::TKind::Osc) Finish(0);
        FState = TState::Escape;
        if (B != kEsc) Step(B);
      }
      break;
  }
}

void TKeyScanner::Feed(const std::uint8_t* Bytes, std::size_t Count, std::uint32_t NowMs) {
  for (std::size_t I = 0; I < Count; ++I) Step(Bytes[I]);
  // Only a final ESC can still be open, since an earlier one already has its next byte.
  if (Count > 0 && Bytes[Count - 1] == kEsc) FEscapeAt = NowMs;
}

bool TKeyScanner::TakeEscape(std::uint32_t NowMs, bool Drained) {
  const bool Open = FState == TState::Escape || FState == TState::StringEscape;
  if (Open && Drained && NowMs - FEscapeAt >= FEscapeMs) {
    FState = TState::Ground;
    ++FPresses;
  }
  const bool Pressed = FPresses > 0;
  FPresses = 0;
  return Pressed;
}
