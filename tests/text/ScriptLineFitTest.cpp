// Every line that comes to rest on screen, drawn with the archive's fonts:
// its ink (the shadow included) stays inside the 80-pixel picture with a
// pixel to spare, and a space between two words shows as a clear gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FontFixture.h"
#include "FontRecords.h"
#include "scripts/CreditsScript.h"
#include "scripts/EpilogueScript.h"
#include "scripts/IntroScript.h"
#include "scripts/NoJokeScript.h"
#include "scripts/PrizeScript.h"

namespace {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 50;
constexpr int kSpare = 1;
// Letters inside a word overlap their neighbours' antialiasing and shadow
// by a pixel; with fewer clear columns than this two words read as one.
constexpr int kMinWordGap = 3;
// Letters are drawn this far inside a wider canvas, so ink past the screen's
// edges is measured rather than clipped.
constexpr int kMargin = 40;
// A blend rounds an untouched pixel by a level or two; more is ink.
constexpr int kInkLevels = 3;

struct TInk {
  int Left = INT_MAX, Right = INT_MIN, Top = INT_MAX, Bottom = INT_MIN;
  bool Empty() const { return Left > Right; }
  void Add(int X, int Y) {
    Left = std::min(Left, X);
    Right = std::max(Right, X);
    Top = std::min(Top, Y);
    Bottom = std::max(Bottom, Y);
  }
  void Add(const TInk& Other) {
    if (Other.Empty()) return;
    Add(Other.Left, Other.Top);
    Add(Other.Right, Other.Bottom);
  }
};

// Where a letter rests: its first visible hold reached by a move shorter
// than two screens. Scrolling lines hold only after a long run off the left
// edge and have none.
const TLetterKey* RestKey(const TLetterObject& L) {
  const std::vector<TLetterKey>& keys = L.Keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const TLetterKey& k = keys[i];
    const bool visible = ((k.TopColor | k.BottomColor) & TLetterScript::kAlphaMask) != 0;
    const bool longRun = i > 0 && std::abs(k.Pos.X - keys[i - 1].Pos.X) > 2 * kScreenWidth;
    if (k.Mode == imHold && visible) return longRun ? nullptr : &k;
  }
  return nullptr;
}

bool Differs(std::uint32_t A, std::uint32_t B) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF)) >= kInkLevels)
      return true;
  return false;
}

// Drawn once on black and once on white, so that light letters and their
// black shadows both show.
TInk InkAtRest(const TLetterObject& L, const TLetterKey& Rest) {
  TLetterKey state = Rest;
  state.Pos.X += kMargin;
  state.Pos.Y += kMargin;
  TInk ink;
  for (const std::uint32_t background : {0xFF000000u, 0xFFFFFFFFu}) {
    TEmuSurface canvas;
    canvas.SetSize(kScreenWidth + 2 * kMargin, kScreenHeight + 2 * kMargin);
    canvas.Clear(background);
    TLetterScript::DrawLetter(canvas, L, state);
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        if (Differs(canvas.GetPixel(x, y), background)) ink.Add(x - kMargin, y - kMargin);
  }
  return ink;
}

struct TRestingLetter {
  std::string Text;
  int Font = 0;
  TPoint Pos;
  TInk Ink;
};

// A script's letters in text order, cut into lines where the font or the
// resting row changes or the pen goes back.
std::vector<std::vector<TRestingLetter>> RestingLines(const TLetterScript& Script) {
  std::vector<std::vector<TRestingLetter>> lines;
  for (int i = 0; i < Script.Count(); ++i) {
    const TLetterObject& l = Script.Letters(i);
    const TLetterKey* rest = RestKey(l);
    if (!rest) continue;
    TRestingLetter r{l.Text(), l.FontIndex(), rest->Pos, InkAtRest(l, *rest)};
    if (lines.empty() || lines.back().back().Font != r.Font || lines.back().back().Pos.Y != r.Pos.Y ||
        lines.back().back().Pos.X >= r.Pos.X)
      lines.emplace_back();
    lines.back().push_back(r);
  }
  return lines;
}

std::string TextOf(const std::vector<TRestingLetter>& Line) {
  std::string s;
  for (const TRestingLetter& r : Line) s += r.Text;
  return s;
}

class ScriptLineFit : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const auto& record : BuildFontRecords()) FRecords.push_back(record.second);
  }
  void SetUp() override {
    for (const TBytes& r : FRecords) LoadFont(*FFonts.List().Add(), r);
    // Setup in show order: each AddText leaves its interleave on the shared font.
    FScripts.push_back(std::make_unique<TIntroScript>());
    FScripts.push_back(std::make_unique<TPrizeScript>());
    FScripts.push_back(std::make_unique<TNoJokeScript>());
    FScripts.push_back(std::make_unique<TCreditsScript>());
    FScripts.push_back(std::make_unique<TEpilogueScript>());
    for (auto& s : FScripts) s->Setup();
  }

  static inline std::vector<TBytes> FRecords;
  TScopedFonts FFonts;
  std::vector<std::unique_ptr<TDemoScript>> FScripts;
};

TEST_F(ScriptLineFit, EveryRestingLineFitsTheScreenAndShowsItsSpaces) {
  int lineCount = 0;
  for (const auto& script : FScripts)
    for (const auto& line : RestingLines(script->Script)) {
      ++lineCount;
      const std::string text = TextOf(line);
      TInk ink;
      int lastWordRight = INT_MIN, wordLeft = INT_MAX, wordRight = INT_MIN;
      auto closeWord = [&] {
        if (wordLeft > wordRight) return;
        if (lastWordRight != INT_MIN) {
          EXPECT_GE(wordLeft - lastWordRight - 1, kMinWordGap) << '"' << text << "\" at column " << wordLeft;
        }
        lastWordRight = wordRight;
        wordLeft = INT_MAX;
        wordRight = INT_MIN;
      };
      for (const TRestingLetter& r : line) {
        if (r.Text == " ") {
          closeWord();
          continue;
        }
        if (r.Ink.Empty()) continue;
        wordLeft = std::min(wordLeft, r.Ink.Left);
        wordRight = std::max(wordRight, r.Ink.Right);
        ink.Add(r.Ink);
      }
      closeWord();
      ASSERT_FALSE(ink.Empty()) << text;
      EXPECT_GE(ink.Left, kSpare) << '"' << text << '"';
      EXPECT_LE(ink.Right, kScreenWidth - 1 - kSpare) << '"' << text << '"';
      EXPECT_GE(ink.Top, 0) << '"' << text << '"';
      EXPECT_LE(ink.Bottom, kScreenHeight - 1) << '"' << text << '"';
    }
  // Three title lines, four dates, two prize words, three no-joke lines,
  // eight credits (two drawn twice), fourteen epilogue words.
  EXPECT_EQ(lineCount, 34);
}

}  // namespace
