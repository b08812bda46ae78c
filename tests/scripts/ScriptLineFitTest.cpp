// Every line that comes to rest on screen, drawn with the archive's fonts:
// its ink (the shadow included) stays inside the 80-pixel picture with a
// pixel to spare, and letters read apart: a column is clear where the
// letters' blended ink stays under half in every row, and two letters of a
// word keep one clear column between their inks, two words three.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FontRecords.h"
#include "scripts/CreditsScript.h"
#include "scripts/EpilogueScript.h"
#include "scripts/IntroScript.h"
#include "scripts/NoJokeScript.h"
#include "scripts/PrizeScript.h"
#include "support/FontFixture.h"

namespace {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 50;
constexpr int kSpare = 1;
// Letters inside a word overlap their neighbours' antialiasing and shadow
// by a pixel; with fewer clear columns than this two words read as one.
constexpr int kMinWordGap = 3;
constexpr int kMinLetterGap = 1;
constexpr int kHalfInk = 128;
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
  const std::vector<TLetterKey>& Keys = L.Keys();
  for (std::size_t I = 0; I < Keys.size(); ++I) {
    const TLetterKey& K = Keys[I];
    const bool Visible = ((K.TopColor | K.BottomColor) & TLetterScript::kAlphaMask) != 0;
    const bool LongRun = I > 0 && std::abs(K.Pos.X - Keys[I - 1].Pos.X) > 2 * kScreenWidth;
    if (K.Mode == imHold && Visible) return LongRun ? nullptr : &K;
  }
  return nullptr;
}

bool Differs(std::uint32_t A, std::uint32_t B) {
  for (int Shift = 0; Shift < 24; Shift += 8)
    if (std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)) >= kInkLevels)
      return true;
  return false;
}

// Drawn once on black and once on white, so that light letters and their
// black shadows both show.
TInk InkAtRest(const TLetterObject& L, const TLetterKey& Rest) {
  TLetterKey State = Rest;
  State.Pos.X += kMargin;
  State.Pos.Y += kMargin;
  TInk Ink;
  for (const std::uint32_t Background : {0xFF000000u, 0xFFFFFFFFu}) {
    TEmuSurface Canvas;
    Canvas.SetSize(kScreenWidth + 2 * kMargin, kScreenHeight + 2 * kMargin);
    Canvas.Clear(Background);
    TLetterScript::DrawLetter(Canvas, L, State);
    for (int Y = 0; Y < Canvas.Height(); ++Y)
      for (int X = 0; X < Canvas.Width(); ++X)
        if (Differs(Canvas.GetPixel(X, Y), Background)) Ink.Add(X - kMargin, Y - kMargin);
  }
  return Ink;
}

// The letter alone in opaque white on black, where a shadow does not show:
// each pixel's level is the letter's ink there.
TEmuSurface Coverage(const TLetterObject& L, const TLetterKey& Rest) {
  TLetterKey State = Rest;
  State.Pos.X += kMargin;
  State.Pos.Y += kMargin;
  State.TopColor = State.BottomColor = 0xFFFFFFFFu;
  TEmuSurface Canvas;
  Canvas.SetSize(kScreenWidth + 2 * kMargin, kScreenHeight + 2 * kMargin);
  Canvas.Clear(0xFF000000u);
  TLetterScript::DrawLetter(Canvas, L, State);
  return Canvas;
}

int Level(const TEmuSurface& S, int X, int Y) { return static_cast<int>(S.GetPixel(X, Y) & 0xFF); }

// Columns (screen coordinates) holding at least half ink in some row.
struct TStrong {
  int Left = INT_MAX, Right = INT_MIN;
  bool Empty() const { return Left > Right; }
};

TStrong StrongColumns(const TEmuSurface& S) {
  TStrong C;
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X)
      if (Level(S, X, Y) >= kHalfInk) {
        C.Left = std::min(C.Left, X - kMargin);
        C.Right = std::max(C.Right, X - kMargin);
      }
  return C;
}

struct TRestingLetter {
  std::string Text;
  int Font = 0;
  TPoint Pos;
  TInk Ink;
  TEmuSurface Alone;
  TStrong Strong;
};

// Clear columns strictly between the strong ink of A and of B, A left of B.
int ClearColumnsBetween(const TRestingLetter& A, const TRestingLetter& B) {
  int Clear = 0;
  for (int X = A.Strong.Right + 1; X < B.Strong.Left; ++X) {
    bool Under = true;
    for (int Y = 0; Y < A.Alone.Height() && Under; ++Y) {
      const int Ia = Level(A.Alone, X + kMargin, Y), Ib = Level(B.Alone, X + kMargin, Y);
      Under = 255 * 255 - (255 - Ia) * (255 - Ib) < kHalfInk * 255;
    }
    Clear += Under;
  }
  return Clear;
}

// A script's letters in text order, cut into lines where the font or the
// resting row changes or the pen goes back.
std::vector<std::vector<TRestingLetter>> RestingLines(const TLetterScript& Script) {
  std::vector<std::vector<TRestingLetter>> Lines;
  for (int I = 0; I < Script.Count(); ++I) {
    const TLetterObject& L = Script.Letters(I);
    const TLetterKey* Rest = RestKey(L);
    if (!Rest) continue;
    TRestingLetter R{L.Text(), L.FontIndex(), Rest->Pos, InkAtRest(L, *Rest), Coverage(L, *Rest), {}};
    R.Strong = StrongColumns(R.Alone);
    if (Lines.empty() || Lines.back().back().Font != R.Font || Lines.back().back().Pos.Y != R.Pos.Y ||
        Lines.back().back().Pos.X >= R.Pos.X)
      Lines.emplace_back();
    Lines.back().push_back(std::move(R));
  }
  return Lines;
}

std::string TextOf(const std::vector<TRestingLetter>& Line) {
  std::string S;
  for (const TRestingLetter& R : Line) S += R.Text;
  return S;
}

class ScriptLineFit : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const auto& Record : BuildFontRecords()) FRecords.push_back(Record.second);
  }
  void SetUp() override {
    for (const TBytes& R : FRecords) LoadFont(*FFonts.List().Add(), R);
    // Setup in show order: each AddText leaves its interleave on the shared font.
    FScripts.push_back(std::make_unique<TIntroScript>());
    FScripts.push_back(std::make_unique<TPrizeScript>());
    FScripts.push_back(std::make_unique<TNoJokeScript>());
    FScripts.push_back(std::make_unique<TCreditsScript>());
    FScripts.push_back(std::make_unique<TEpilogueScript>());
    for (auto& S : FScripts) S->Setup();
  }

  static inline std::vector<TBytes> FRecords;
  TScopedFonts FFonts;
  std::vector<std::unique_ptr<TDemoScript>> FScripts;
};

TEST_F(ScriptLineFit, EveryRestingLineFitsTheScreenAndKeepsItsLettersApart) {
  int LineCount = 0;
  for (const auto& Script : FScripts)
    for (const auto& Line : RestingLines(Script->Script)) {
      ++LineCount;
      const std::string Text = TextOf(Line);
      TInk Ink;
      int LastWordRight = INT_MIN, WordLeft = INT_MAX, WordRight = INT_MIN;
      auto CloseWord = [&] {
        if (WordLeft > WordRight) return;
        if (LastWordRight != INT_MIN) {
          EXPECT_GE(WordLeft - LastWordRight - 1, kMinWordGap) << '"' << Text << "\" at column " << WordLeft;
        }
        LastWordRight = WordRight;
        WordLeft = INT_MAX;
        WordRight = INT_MIN;
      };
      const TRestingLetter* Previous = nullptr;
      bool SpaceBefore = false;
      for (const TRestingLetter& R : Line) {
        if (R.Text == " ") {
          CloseWord();
          SpaceBefore = Previous != nullptr;
          continue;
        }
        if (R.Ink.Empty()) continue;
        WordLeft = std::min(WordLeft, R.Ink.Left);
        WordRight = std::max(WordRight, R.Ink.Right);
        Ink.Add(R.Ink);
        if (R.Strong.Empty()) continue;
        if (Previous) {
          EXPECT_GE(ClearColumnsBetween(*Previous, R), SpaceBefore ? kMinWordGap : kMinLetterGap)
              << '"' << Text << "\": \"" << Previous->Text << (SpaceBefore ? " " : "") << R.Text << '"';
        }
        Previous = &R;
        SpaceBefore = false;
      }
      CloseWord();
      ASSERT_FALSE(Ink.Empty()) << Text;
      EXPECT_GE(Ink.Left, kSpare) << '"' << Text << '"';
      EXPECT_LE(Ink.Right, kScreenWidth - 1 - kSpare) << '"' << Text << '"';
      EXPECT_GE(Ink.Top, 0) << '"' << Text << '"';
      EXPECT_LE(Ink.Bottom, kScreenHeight - 1) << '"' << Text << '"';
    }
  // Three title lines, four dates, two prize words, three no-joke lines,
  // eight credits (two drawn twice), fourteen epilogue words.
  EXPECT_EQ(LineCount, 34);
}

}  // namespace
