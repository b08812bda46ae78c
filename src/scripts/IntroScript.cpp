/*
 * Gives the letters of ten texts their timed keys: where to be, in what colour and how to move on
 * to the next key. Setup passes kLines to AddScriptLines, which turns each row's musical position
 * into the StartTime its motion receives. The four slide motions add 10 ticks per letter Index, so
 * a word arrives as a ripple; Scroll gives the letters of a line one common base, so the line
 * moves as a rigid whole.
 */
#include "scripts/IntroScript.h"

#include "scripts/ScriptTexts.h"

using namespace ScriptColors;

namespace {

constexpr int kSlideStagger = 10;
constexpr int kScrollTime = 600;
constexpr TScrollPath kIntroScroll{-550, -600, -650};

// In along the offset, rest, back out along it fading.
void SlideInOut(TLetterObject& L, std::int32_t Base, TPoint P, int DX, int DY) {
  // Key times count from Base, so it is set before the first key. The letter with Index 3 has Base
  // StartTime + 30: it rests at P from StartTime + 70, leaves at + 330 and is gone at + 370.
  L.SetTimeOffset(Base);
  L.AddKey(0, OffsetPoint(P, DX, DY), kWhite, kTextScale, imEaseInOut);
  L.AddKey(40, P, kWhite, kTextScale, imHold);
  L.AddKey(300, P, kWhite, kTextScale, imEaseInOut);
  L.AddKey(340, OffsetPoint(P, DX, DY), kClear, kTextScale, imLinear);
}

using TLine = TScriptLine<TIntroScript>;
// In the two Scroll rows kWhite, kWhite only fill the places before the last value, Interleave:
// AddScriptLines skips the colours for a script not derived from TColorPairScript.
constexpr TLine kLines[] = {
    {ScriptTexts::kTitleWords[0], 0, -1, 0, 2, 0, -8, &TIntroScript::FromAbove},
    {ScriptTexts::kTitleWords[1], 0, 36, 0, 2, 8, -8, &TIntroScript::FromRight},
    {ScriptTexts::kTitleWords[2], 0, 16, 16, 2, 16, -8, &TIntroScript::FromLeft},
    {ScriptTexts::kTitleWords[3], 0, 9, 31, 2, 32, -8, &TIntroScript::FromRight},
    {ScriptTexts::kTitleSentence, 2, 0, -1, 4, 0, -8, &TIntroScript::Scroll, 0, kWhite, kWhite, 0},
    {ScriptTexts::kWebLine, 2, 0, -1, 6, 16, 0, &TIntroScript::Scroll, 0, kWhite, kWhite, 0},
    {"Start at", 1, 3, 20, 4, 0, 0, &TIntroScript::FromLeft},
    {"11.11.06", 1, 30, 32, 4, 8, 0, &TIntroScript::FromBelow},
    {"Deadline", 1, 0, 20, 5, 32, 0, &TIntroScript::FromLeft},
    {"12.12.06", 1, 25, 32, 5, 40, 0, &TIntroScript::FromBelow},
};

}  // namespace

void TIntroScript::Setup() {
  StartTick = PackTick(0, 0);
  EndTick = PackTick(8, 0);
  AddScriptLines<TIntroScript>(*this, kLines);
}

void TIntroScript::FromAbove(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                             TLetterObject& L) {
  SlideInOut(L, StartTime + kSlideStagger * Index, P, 0, -25);
}

void TIntroScript::FromRight(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                             TLetterObject& L) {
  SlideInOut(L, StartTime + kSlideStagger * Index, P, 80, 0);
}

void TIntroScript::FromLeft(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                            TLetterObject& L) {
  SlideInOut(L, StartTime + kSlideStagger * Index, P, -80, 0);
}

void TIntroScript::FromBelow(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                             TLetterObject& L) {
  L.SetTimeOffset(StartTime + kSlideStagger * Index);
  // Unlike SlideInOut this starts transparent, so the letter fades in while it rises.
  L.AddKey(0, OffsetPoint(P, 0, 50), kClear, kTextScale, imEaseOut);
  L.AddKey(40, P, kWhite, kTextScale, imHold);
  L.AddKey(300, P, kWhite, kTextScale, imEaseIn);
  L.AddKey(340, OffsetPoint(P, 0, 50), kClear, kTextScale, imLinear);
}

void TIntroScript::Scroll(std::int32_t, std::int32_t StartTime, std::int32_t, const TPoint& P, TLetterObject& L) {
  L.SetTimeOffset(StartTime);
  // The stop is reached at tick 650, the jump ends at 680 and the fade at 720, all after
  // StartTime.
  AddScrollKeys(L, P, kScrollTime, kWhite, kWhite, kIntroScroll);
}
