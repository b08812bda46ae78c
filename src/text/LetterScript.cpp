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
  std::uint32_t result = 0;
  for (int i = 0; i < kChannels; ++i) {
    const int shift = i * kChannelBits;
    auto channel = [shift](std::uint32_t C) { return static_cast<double>((C >> shift) & kChannelMask); };
    int v = Round(CatmullRom(channel(C0), channel(C1), channel(C2), channel(C3), U));
    if (v > kChannelMax) v = 2 * kChannelMax - v;
    if (v < 0) v = -v;
    result |= (static_cast<std::uint32_t>(v) & kChannelMask) << shift;
  }
  return result;
}
}  // namespace

int TLetterObject::AddKey(std::int32_t Time, TPoint Pos, std::uint32_t Color, double Scale, std::uint8_t Mode) {
  return AddKey(Time, Pos, Color, Color, Scale, Mode);
}

int TLetterObject::AddKey(std::int32_t Time, TPoint Pos, std::uint32_t TopColor, std::uint32_t BottomColor,
                          double Scale, std::uint8_t Mode) {
  FKeys.push_back(TLetterKey{Pos, TopColor, BottomColor, Scale, Time + FTimeOffset, Mode});
  return static_cast<int>(FKeys.size()) - 1;
}

const TLetterKey* TLetterObject::FindKeyBefore(std::int32_t Time) const {
  const TLetterKey *before = nullptr, *nearest = nullptr;
  std::int64_t beforeDistance = 0, nearestDistance = 0;
  for (const TLetterKey& k : FKeys) {
    const std::int64_t d = std::int64_t{Time} - k.Time;
    if (d >= 0 && (!before || d < beforeDistance)) {
      before = &k;
      beforeDistance = d;
    }
    const std::int64_t a = d < 0 ? -d : d;
    if (!nearest || a < nearestDistance) {
      nearest = &k;
      nearestDistance = a;
    }
    if (d == 0) break;
  }
  return before ? before : nearest;
}

const TLetterKey* TLetterObject::FindKeyAfter(std::int32_t Time) const {
  const TLetterKey *after = nullptr, *nearest = nullptr;
  std::int64_t afterDistance = 0, nearestDistance = 0;
  for (const TLetterKey& k : FKeys) {
    const std::int64_t d = std::int64_t{k.Time} - Time;
    if (d > 0 && (!after || d < afterDistance)) {
      after = &k;
      afterDistance = d;
    }
    const std::int64_t a = d < 0 ? -d : d;
    if (!nearest || a < nearestDistance) {
      nearest = &k;
      nearestDistance = a;
    }
  }
  return after ? after : nearest;
}

bool TLetterObject::Evaluate(std::int32_t Time, TLetterKey& State) const {
  const TLetterKey* p = FindKeyBefore(Time);
  if (!p) return false;
  const TLetterKey* q = FindKeyAfter(Time);
  if (p->Time >= Time || p->Mode == imHold || p->Time == q->Time) {
    State = *p;
    return true;
  }
  const double u = Shape(p->Mode, static_cast<double>(std::int64_t{Time} - p->Time) /
                                      static_cast<double>(std::int64_t{q->Time} - p->Time));
  // At the ends of the list these find p and q themselves.
  const TLetterKey* r = FindKeyBefore(p->Time - 1);
  const TLetterKey* s = FindKeyAfter(q->Time);
  State.Pos.X = Round(CatmullRom(r->Pos.X, p->Pos.X, q->Pos.X, s->Pos.X, u));
  State.Pos.Y = Round(CatmullRom(r->Pos.Y, p->Pos.Y, q->Pos.Y, s->Pos.Y, u));
  State.Scale = CatmullRom(r->Scale, p->Scale, q->Scale, s->Scale, u);
  State.TopColor = SplineColor(r->TopColor, p->TopColor, q->TopColor, s->TopColor, u);
  State.BottomColor = SplineColor(r->BottomColor, p->BottomColor, q->BottomColor, s->BottomColor, u);
  State.Mode = p->Mode;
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
  TLetterKey state;
  for (const auto& letter : FLetters)
    if (letter->Evaluate(Time, state)) DrawLetter(Dest, *letter, state);
}

void TLetterScript::DrawLetter(TEmuSurface& Dest, const TLetterObject& Letter, const TLetterKey& State) {
  if (((State.TopColor | State.BottomColor) & kAlphaMask) == 0) return;
  TEmuFont* font = Fonts ? Fonts->Items(Letter.FontIndex()) : nullptr;
  if (!font) return;
  font->SetScale(State.Scale);
  const int w = font->TextWidth(Letter.Text()), h = font->TextHeight(Letter.Text());
  const int x0 = State.Pos.X - Round(w / 2.0), y0 = State.Pos.Y - h / 2;
  if (Letter.FontIndex() == kShadowFont)
    font->TextOut(Dest, Letter.Text(), x0 + 1, y0 + 1, State.TopColor & kAlphaMask, State.BottomColor & kAlphaMask);
  font->TextOut(Dest, Letter.Text(), x0, y0, State.TopColor, State.BottomColor);
}

void TLetterScript::AddText(const std::string& Text, int FontIndex, int X, int Y, int Interleave, double Scale,
                            std::int32_t UserValue, std::int32_t StartTime, const TLetterEvent& Callback) {
  TEmuFont* font = Fonts ? Fonts->Items(FontIndex) : nullptr;
  if (!font) return;
  font->SetScale(Scale);
  font->SetInterleave(Interleave);
  font->SetBlankSpacing(TEmuFont::kDefaultBlankSpacing);
  TPointList points;
  font->TextPoints(Text, X, Y, points);
  for (int i = 0; i < static_cast<int>(Text.size()); ++i) {
    TLetterObject* letter = NewLetter();
    letter->SetFontIndex(FontIndex);
    letter->SetText(std::string(1, Text[static_cast<std::size_t>(i)]));
    Callback(UserValue, StartTime, i, points.GetPoint(i), *letter);
  }
}
