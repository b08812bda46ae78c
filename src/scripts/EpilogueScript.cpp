#include "scripts/EpilogueScript.h"

using namespace ScriptColors;

namespace {

constexpr int kFadeTime = 20;
// The sentences leave 200 ticks into the order where they began.
constexpr int kFadeOutDelay = 200;
// These must match the order given in the kFirst and kSecond rows below, or a sentence would leave
// at the wrong time.
constexpr int kFirstOrder = 31, kSecondOrder = 32;
constexpr int kFlashHold = 40;
constexpr int kZoomStagger = 4;
constexpr int kZoomStart = 100, kZoomEnd = 115;
constexpr double kZoomScale = 8.0;
// White with a zero top byte, so the last letters turn white while they vanish.
constexpr std::uint32_t kFadedWhite = 0x00FFFFFF;

using TLine = TScriptLine<TEpilogueScript>;
constexpr auto kFirst = &TEpilogueScript::FadeFirst;
constexpr auto kSecond = &TEpilogueScript::FadeSecond;
constexpr auto kFlash = &TEpilogueScript::Flash;
constexpr TLine kLines[] = {
    {"11 years", 0, 5, -1, 31, 0, 0, kFirst},    {"have", 0, 16, 12, 31, 4, 0, kFirst},
    {"passed", 0, 24, 25, 31, 8, 0, kFirst},     {"One", 0, 8, -1, 32, 0, 0, kSecond},
    {"question", 0, 12, 9, 32, 4, 0, kSecond},   {"still", 0, 16, 21, 32, 8, 0, kSecond},
    {"remains!", 0, 20, 31, 32, 12, 0, kSecond}, {"Can", 0, 22, 12, 33, 0, 0, kFlash},
    {"You", 0, 22, 12, 33, 8, 0, kFlash},        {"Make", 0, 14, 12, 33, 16, 0, kFlash},
    {"Text", 0, 20, 12, 33, 24, 0, kFlash},      {"Mode", 0, 14, 12, 33, 32, 0, kFlash},
    {"Look", 0, 20, 12, 33, 40, 0, kFlash},      {"Good?", 0, 14, 12, 33, 48, 0, &TEpilogueScript::FinalZoom},
};

}  // namespace

void TEpilogueScript::Setup() {
  StartTick = PackTick(31, 0);
  EndTick = PackTick(35, 0);
  AddScriptLines<TEpilogueScript>(*this, kLines);
}

void TEpilogueScript::FadeIn(TLetterObject& L, std::int32_t Base, const TPoint& P) const {
  // The offset stays set after return, and Flash relies on that for its later keys.
  L.SetTimeOffset(Base);
  L.AddKey(0, P, kClear, kTextScale, imEaseInOut);
  L.AddKey(kFadeTime, P, FTopColor, FBottomColor, kTextScale, imHold);
}

void TEpilogueScript::FadeOutAt(TLetterObject& L, std::int32_t Base, const TPoint& P) const {
  L.SetTimeOffset(Base);
  // Restates the visible look at the moment of leaving, so the fade takes kFadeTime ticks and is
  // not stretched over the whole rest.
  L.AddKey(0, P, FTopColor, FBottomColor, kTextScale, imEaseInOut);
  L.AddKey(kFadeTime, P, kClear, kTextScale, imHold);
}

void TEpilogueScript::FadeFirst(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                                TLetterObject& L) {
  // Index delays each letter by one tick, so a word appears from left to right.
  FadeIn(L, StartTime + Index, P);
  // This time ignores StartTime and Index, so the words of the sentence vanish together although
  // they arrived apart. Their fade-in has to be over by then.
  FadeOutAt(L, RelativeTick(kFirstOrder, 0, 0) + kFadeOutDelay, P);
}

void TEpilogueScript::FadeSecond(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                                 TLetterObject& L) {
  FadeIn(L, StartTime + Index, P);
  // Works like FadeFirst, but counts the 200 ticks from the second sentence's order.
  FadeOutAt(L, RelativeTick(kSecondOrder, 0, 0) + kFadeOutDelay, P);
}

void TEpilogueScript::Flash(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                            TLetterObject& L) {
  FadeIn(L, StartTime + Index, P);
  // Still counted from StartTime + Index: the letter is fully shown from 20 to 40 and gone at 60,
  // keeping its one-tick delay on the way out.
  L.AddKey(kFlashHold, P, FTopColor, FBottomColor, kTextScale, imEaseInOut);
  L.AddKey(kFlashHold + kFadeTime, P, kClear, kTextScale, imHold);
}

void TEpilogueScript::FinalZoom(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                                TLetterObject& L) {
  FadeIn(L, StartTime + Index, P);
  // The new offset widens the stagger from one tick to four. The letter with index 4 has faded in
  // at 24, starts its zoom at 116 and ends it at 131, counted from StartTime.
  L.SetTimeOffset(StartTime + kZoomStagger * Index);
  L.AddKey(kZoomStart, P, FTopColor, FBottomColor, kTextScale, imEaseInOut);
  // Over 15 ticks the letter rises by 20 and grows to scale 8.
  L.AddKey(kZoomEnd, OffsetPoint(P, 0, -20), kFadedWhite, kZoomScale, imHold);
}
