#include "scripts/NoJokeScript.h"

using namespace ScriptColors;

namespace {

constexpr int kWordStagger = 7;
// All three words hold until 250 ticks after order 19 starts, then fade out
// towards transparent red (top) and yellow (bottom) over 30 ticks.
constexpr int kFadeOrder = 19;
constexpr int kFadeStart = 250, kFadeEnd = 280;
constexpr std::uint32_t kFadeTop = 0x000000FF, kFadeBottom = 0x0000FFFF;

using TLine = TScriptLine<TNoJokeScript>;
constexpr auto kShow = &TNoJokeScript::ShowWord;
constexpr TLine kLines[] = {
    {"You cannot imagine how many things can be done in text mode!", 0, 0, 32, 17, 0, 0, &TNoJokeScript::ShortScroll,
     600},
    {"This", 0, 20, -1, 19, 0, -2, kShow},
    {"is not a", 0, 14, 13, 19, 16, -2, kShow},
    {"joke compo!", 0, 0, 27, 19, 32, -2, kShow},
};

}  // namespace

void TNoJokeScript::Setup() {
  StartTick = PackTick(17, 0);
  EndTick = PackTick(22, 0);
  AddScriptLines<TNoJokeScript>(*this, kLines);
}

void TNoJokeScript::ShowWord(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                             TLetterObject& L) {
  L.SetTimeOffset(StartTime + kWordStagger * Index);
  L.AddKey(0, P, kClear, kTextScale, imEaseOut);
  L.AddKey(30, P, kWhite, kTextScale, imHold);
  const std::int32_t Fade = RelativeTick(kFadeOrder, 0, 0);
  L.SetTimeOffset(0);
  L.AddKey(Fade + kFadeStart, P, kWhite, kTextScale, imEaseIn);
  L.AddKey(Fade + kFadeEnd, P, kFadeTop, kFadeBottom, kTextScale, imLinear);
}
