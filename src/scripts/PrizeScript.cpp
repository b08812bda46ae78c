/*
 * Scrolls eleven lines past in colour pairs and shows two words that drop away letter by letter.
 * AddScriptLines sets a row's pair just before adding its text, and ShortScroll reads that pair
 * while the text is laid out, so the two steps must stay together for each row. ShowWord uses
 * fixed colours and ignores the pair.
 */
#include "scripts/PrizeScript.h"

#include "scripts/ScriptTexts.h"

using namespace ScriptColors;

namespace {

constexpr int kWordStagger = 10;
// The word falls away tinted red as it fades.
constexpr std::uint32_t kFadingRed = 0x000000FF;

using TLine = TScriptLine<TPrizeScript>;
// ShortScroll is inherited, so its address has the base class's member type; naming TMotion
// converts it to the type the rows hold.
constexpr TLine::TMotion kScroll = &TPrizeScript::ShortScroll;
constexpr auto kShow = &TPrizeScript::ShowWord;
// Rows stand in drawing order, not in time order: the two words come last but start first. A
// smaller UserValue means a faster line, since the path stays 655 pixels: 500 covers it in 550
// ticks, 350 in 400.
constexpr TLine kLines[] = {
    {ScriptTexts::kPrizeLines[0], 2, 0, 2, 8, 48, 0, kScroll, 500, kGreen, kWhite},
    {ScriptTexts::kPrizeLines[1], 2, 0, 17, 8, 52, 0, kScroll, 450, kBlue, kWhite},
    {ScriptTexts::kPrizeLines[2], 2, 0, 32, 8, 56, 0, kScroll, 400, kCyan, kWhite},
    {ScriptTexts::kPrizeLines[3], 2, 0, 10, 10, 8, 0, kScroll, 400, kRed, kYellow},
    {ScriptTexts::kPrizeLines[4], 2, 0, 24, 10, 12, 0, kScroll, 350, kCyan, kWhite},
    {ScriptTexts::kPrizeLines[5], 2, 0, 2, 11, 8, 0, kScroll, 500, kGreen, kCyan},
    {ScriptTexts::kPrizeLines[6], 2, 0, 17, 11, 16, 0, kScroll, 450, kMagenta, kBlue},
    {ScriptTexts::kPrizeLines[7], 2, 0, 32, 11, 24, 0, kScroll, 400, kWhite, kGreen},
    {ScriptTexts::kPrizeLines[8], 2, 0, 10, 13, 8, 0, kScroll, 400, kCyan, kBlue},
    {ScriptTexts::kPrizeLines[9], 2, 0, 24, 13, 12, 0, kScroll, 350, kMagenta, kWhite},
    {"Check the competition website for updated prize info!", 2, 0, 12, 14, 32, 0, kScroll, 500, kRed, kAmber},
    {"Prize", 0, 10, 5, 8, 0, 0, kShow},
    {"Info", 0, 28, 20, 8, 4, 0, kShow},
};

}  // namespace

void TPrizeScript::Setup() {
  StartTick = PackTick(8, 0);
  EndTick = PackTick(17, 0);
  AddScriptLines<TPrizeScript>(*this, kLines);
}

void TPrizeScript::ShowWord(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                            TLetterObject& L) {
  L.SetTimeOffset(StartTime + kWordStagger * Index);
  L.AddKey(0, P, kClear, kTextScale, imEaseOut);
  L.AddKey(40, P, kWhite, kTextScale, imHold);
  L.AddKey(150, P, kWhite, kTextScale, imEaseIn);
  // Left and down, since a positive Y offset lies below P.
  L.AddKey(170, OffsetPoint(P, -70, 50), kFadingRed, kTextScale, imLinear);
}
