/*
 * Turns a table of text lines into timed keys for single letters. Setup hands the table to
 * AddScriptLines, and each row names the member function that animates its letters. The four entry
 * styles choose a start time, offsets and scales and leave the writing of keys to Enter. Scroll
 * writes its own hidden key and leaves the rest to AddScrollKeys. The colours come from FTopColor
 * and FBottomColor.
 */
#include "scripts/CreditsScript.h"

#include "scripts/ScriptTexts.h"

using namespace ScriptColors;

namespace {

constexpr int kDropStagger = 7;
constexpr int kZoomStagger = 5;
// Staggers are subtracted from this lead, so with 5 ticks per letter an index above 10 would begin
// before the line's own start time.
constexpr int kReverseLead = 50;  // the first letter of a word built from its end
constexpr int kEntryTime = 30;
constexpr TScrollPath kLongScroll{-1000, -1100, -1200};

using TLine = TScriptLine<TCreditsScript>;
constexpr auto kZoomLeft = &TCreditsScript::ZoomFromLeft;
constexpr auto kZoomRight = &TCreditsScript::ZoomFromRight;
constexpr TLine kMusicLine{"Music", 2, 8, 8, 23, 48, 0, kZoomLeft, 0, kGreen, kCyan};
constexpr TLine kMusicianLine{ScriptTexts::kMusicianHandle, 2, 24, 23, 24, 0, 0, kZoomRight, 0, kYellow, kWhite};
constexpr TLine kLines[] = {
    {"Do not forget to read the accompanying NFO file and check QUIL web site for updated rules and prize "
     "information!",
     2, 0, 0, 25, 0, 0, &TCreditsScript::Scroll, 900},
    {"This demo loops, press escape at any time to exit!", 0, 0, 32, 28, 0, 0, &TCreditsScript::Scroll, 800},
    {"Demo", 0, 15, 7, 22, 0, -2, &TCreditsScript::DropIn, 0, kGreen, kYellow},
    {"Credits", 0, 15, 21, 22, 0, 4, &TCreditsScript::RiseIn, 0, kGreen, kYellow},
    {"Code/gfx", 2, 10, 7, 22, 32, 0, kZoomLeft, 0, kRed, kAmber},
    {ScriptTexts::kCoderHandle, 2, 5, 21, 22, 48, 0, kZoomRight, 0, kBlue, kWhite},
    kMusicLine,
    kMusicianLine,
    // Laid out twice: these letters exist twice and draw one over the other.
    kMusicLine,
    kMusicianLine,
};

}  // namespace

void TCreditsScript::Setup() {
  StartTick = PackTick(22, 0);
  EndTick = PackTick(31, 0);
  AddScriptLines<TCreditsScript>(*this, kLines);
}

void TCreditsScript::Scroll(std::int32_t UserValue, std::int32_t StartTime, std::int32_t, const TPoint& P,
                            TLetterObject& L) {
  // Added before the time offset is set, so it lands at tick 0 and not at StartTime. Index is not
  // used, which lets the whole line move as one.
  L.AddKey(0, OffsetPoint(P, kScrollEntry, 0), kClear, kTextScale, imHold);
  L.SetTimeOffset(StartTime);
  AddScrollKeys(L, P, UserValue, FTopColor, FBottomColor, kLongScroll);
}

void TCreditsScript::Enter(TLetterObject& L, std::int32_t Base, const TPoint& P, const TEntry& E) const {
  // The hidden key has to precede SetTimeOffset; after it, the key would move to Base and leave
  // the time before without one.
  L.AddKey(0, P, kClear, kTextScale, imHold);
  L.SetTimeOffset(Base);
  // The two colours are swapped here and trade places during the 30 ticks of entry.
  L.AddKey(0, OffsetPoint(P, E.InX, E.InY), FBottomColor, FTopColor, E.InScale, imEaseInOut);
  L.AddKey(kEntryTime, P, FTopColor, FBottomColor, kTextScale, imHold);
  // Repeats the resting state to mark where the exit starts. With RestEnd 230 the keys fall at
  // Base + 0, 30, 230 and 260.
  L.AddKey(E.RestEnd, P, FTopColor, FBottomColor, kTextScale, imEaseInOut);
  L.AddKey(E.RestEnd + kEntryTime, OffsetPoint(P, E.OutX, E.OutY), kClear, E.OutScale, imHold);
}

void TCreditsScript::DropIn(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                            TLetterObject& L) {
  // The letters of "Demo" start 50, 43, 36 and 29 ticks after StartTime. They come from 25 above
  // and leave to 10 above.
  Enter(L, StartTime + kReverseLead - kDropStagger * Index, P, {0, -25, kTextScale, 100, 0, -10, kTextScale});
}

void TCreditsScript::RiseIn(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                            TLetterObject& L) {
  // Comes from 30 below and leaves to 10 below; the seventh letter of "Credits" starts 42 ticks
  // after the first.
  Enter(L, StartTime + kDropStagger * Index, P, {0, 30, kTextScale, 100, 0, 10, kTextScale});
}

void TCreditsScript::ZoomFromLeft(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                                  TLetterObject& L) {
  // Flies in from 100 to the left at four times normal scale factor 1 and leaves 80 upwards at
  // 3.0.
  Enter(L, StartTime + kReverseLead - kZoomStagger * Index, P, {-100, 0, 4.0, 230, 0, -80, 3.0});
}

void TCreditsScript::ZoomFromRight(std::int32_t, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                                   TLetterObject& L) {
  // Mirrors the entry from the left, but leaves 50 downwards, so paired words part vertically.
  Enter(L, StartTime + kZoomStagger * Index, P, {100, 0, 4.0, 230, 0, 50, 3.0});
}
