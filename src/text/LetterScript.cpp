#include "text/LetterScript.h"

#include <cmath>
#include <numbers>

#include "raster/EmuSurface.h"
#include "text/ClassesEx.h"
#include "text/EmuFonts.h"

namespace {
constexpr int kChannelBits = 8;
constexpr int kChannels = 4;
constexpr std::uint32_t kChannelMask = 0xFFu;
constexpr int kChannelMax = 255;

int Round(double V) { return static_cast<int>(std::lrint(V)); }

double Shape(std::uint8_t Mode, double T) {
  constexpr double kHalfPi = std::numbers::pi / 2.0;
  switch (Mode) {
    case imEaseIn:
      return std::sin(T * kHalfPi - kHalfPi) + 1.0;
    case imEaseOut:
      return std::sin(T * kHalfPi);
    case imEaseInOut:
      return (std::sin(T * std::numbers::pi - kHalfPi) + 1.0) / 2.0;
    default:
      return T;
  }
}

// Uniform Catmull-Rom, nested in this order so results match to the bit.
double CatmullRom(double P0, double P1, double P2, double P3, double U) {
  return 0.5 * (2.0 * P1 +
                U * ((P2 - P0) + U * ((2.0 * P0 - 5.0 * P1 + 4.0 * P2 - P3) + U * (3.0 * P1 - P0 - 3.0 * P2 + P3))));
}

// Channels overshooting the byte range are reflected back into it, not clamped.
std::uint32_t SplineColor(std::uint32_t C0, std::uint32_t C1, std::uint32_t C2, std::uint32_t C3, double U) {
  std::uint32_t Result = 0;
  for (int I = 0; I < kChannels; ++I) {
    const int Shift = I * kChannelBits;
    auto Channel = [Shift](std::uint32_t C) { return static_cast<double>((C >> Shift) & kChannelMask); };
    int V = Round(CatmullRom(Channel(C0), Channel(C1), Channel(C2), Channel(C3), U));
    if (V > kChannelMax) V = 2 * kChannelMax - V;
    if (V < 0) V = -V;
    Result |= (static_cast<std::uint32_t>(V) & kChannelMask) << Shift;
  }
  return Result;
}
}  // namespace

int TLetterObject::AddKey(std::int32_t Time, TPoint Pos, std::uint32_t Color, double Scale, std::uint8_t Mode) {
  return AddKey(Time, Pos, Color, Color, Scale, Mode);
}

int TLetterObject::AddKey(std::int32_t Time, TPoint Pos, std::uint32_t TopColor, std::uint32_t BottomColor,
                          double Scale, std::uint8_t Mode) {
  // The offset is added once, here, so a later change of FTimeOffset leaves existing keys where
  // they are.
  FKeys.push_back(TLetterKey{Pos, TopColor, BottomColor, Scale, Time + FTimeOffset, Mode});
  return static_cast<int>(FKeys.size()) - 1;
}

const TLetterKey* TLetterObject::FindKeyBefore(std::int32_t Time) const {
  const TLetterKey *Before = nullptr, *Nearest = nullptr;
  std::int64_t BeforeDistance = 0, NearestDistance = 0;
  for (const TLetterKey& K : FKeys) {
    const std::int64_t D = std::int64_t{Time} - K.Time;
    if (D >= 0 && (!Before || D < BeforeDistance)) {
      Before = &K;
      BeforeDistance = D;
    }
    const std::int64_t A = D < 0 ? -D : D;
    if (!Nearest || A < NearestDistance) {
      Nearest = &K;
      NearestDistance = A;
    }
    if (D == 0) break;
  }
  return Before ? Before : Nearest;
}

const TLetterKey* TLetterObject::FindKeyAfter(std::int32_t Time) const {
  const TLetterKey *After = nullptr, *Nearest = nullptr;
  std::int64_t AfterDistance = 0, NearestDistance = 0;
  for (const TLetterKey& K : FKeys) {
    const std::int64_t D = std::int64_t{K.Time} - Time;
    if (D > 0 && (!After || D < AfterDistance)) {
      After = &K;
      AfterDistance = D;
    }
    const std::int64_t A = D < 0 ? -D : D;
    if (!Nearest || A < NearestDistance) {
      Nearest = &K;
      NearestDistance = A;
    }
  }
  return After ? After : Nearest;
}

bool TLetterObject::Evaluate(std::int32_t Time, TLetterKey& State) const {
  const TLetterKey* P = FindKeyBefore(Time);
  if (!P) return false;
  const TLetterKey* Q = FindKeyAfter(Time);
  if (P->Time >= Time || P->Mode == imHold || P->Time == Q->Time) {
    State = *P;
    return true;
  }
  const double U = Shape(P->Mode, static_cast<double>(std::int64_t{Time} - P->Time) /
                                      static_cast<double>(std::int64_t{Q->Time} - P->Time));
  // At the ends of the list these find p and q themselves.
  const TLetterKey* R = FindKeyBefore(P->Time - 1);
  const TLetterKey* S = FindKeyAfter(Q->Time);
  State.Pos.X = Round(CatmullRom(R->Pos.X, P->Pos.X, Q->Pos.X, S->Pos.X, U));
  State.Pos.Y = Round(CatmullRom(R->Pos.Y, P->Pos.Y, Q->Pos.Y, S->Pos.Y, U));
  State.Scale = CatmullRom(R->Scale, P->Scale, Q->Scale, S->Scale, U);
  State.TopColor = SplineColor(R->TopColor, P->TopColor, Q->TopColor, S->TopColor, U);
  State.BottomColor = SplineColor(R->BottomColor, P->BottomColor, Q->BottomColor, S->BottomColor, U);
  State.Mode = P->Mode;
  State.Time = Time;
  return true;
}

int TLetterScript::AddLetter() {
  NewLetter();
  return Count() - 1;
}

TLetterObject* TLetterScript::NewLetter() {
  FLetters.push_back(std::make_unique<TLetterObject>(this));
  return FLetters.back().get();
}

void TLetterScript::Render(TEmuSurface& Dest, std::int32_t Time) const {
  TLetterKey State;
  for (const auto& Letter : FLetters)
    if (Letter->Evaluate(Time, State)) DrawLetter(Dest, *Letter, State);
}

void TLetterScript::DrawLetter(TEmuSurface& Dest, const TLetterObject& Letter, const TLetterKey& State) {
  if (((State.TopColor | State.BottomColor) & kAlphaMask) == 0) return;
  TEmuFont* Font = Fonts ? Fonts->Items(Letter.FontIndex()) : nullptr;
  if (!Font) return;
  Font->SetScale(State.Scale);
  const int W = Font->TextWidth(Letter.Text()), H = Font->TextHeight(Letter.Text());
  const int X0 = State.Pos.X - Round(W / 2.0), Y0 = State.Pos.Y - H / 2;
  if (Letter.FontIndex() == kShadowFont)
    Font->TextOut(Dest, Letter.Text(), X0 + 1, Y0 + 1, State.TopColor & kAlphaMask, State.BottomColor & kAlphaMask);
  Font->TextOut(Dest, Letter.Text(), X0, Y0, State.TopColor, State.BottomColor);
}

void TLetterScript::AddText(const std::string& Text, int FontIndex, int X, int Y, int Interleave, double Scale,
                            std::int32_t UserValue, std::int32_t StartTime, const TLetterEvent& Callback) {
  TEmuFont* Font = Fonts ? Fonts->Items(FontIndex) : nullptr;
  if (!Font) return;
  Font->SetScale(Scale);
  Font->SetInterleave(Interleave);
  Font->SetBlankSpacing(TEmuFont::kDefaultBlankSpacing);
  TPointList Points;
  Font->TextPoints(Text, X, Y, Points);
  for (int I = 0; I < static_cast<int>(Text.size()); ++I) {
    TLetterObject* Letter = NewLetter();
    Letter->SetFontIndex(FontIndex);
    Letter->SetText(std::string(1, Text[static_cast<std::size_t>(I)]));
    Callback(UserValue, StartTime, I, Points.GetPoint(I), *Letter);
  }
}
