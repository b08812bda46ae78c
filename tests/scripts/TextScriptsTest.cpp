#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "archive/KestrixDb.h"
#include "scripts/CreditsScript.h"
#include "scripts/EpilogueScript.h"
#include "scripts/IntroScript.h"
#include "scripts/NoJokeScript.h"
#include "scripts/PrizeScript.h"
#include "scripts/ScriptTexts.h"
#include "support/FontFixture.h"

namespace {

using namespace ScriptColors;

// The scripts with the fonts of the built archive.
class ScriptsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TKXDb Archive;
    Archive.SetFileName(Q9_BINARY_DIR "/quil9inv");
    Archive.OpenMode = opReadOnly;
    ASSERT_TRUE(FFonts.List().LoadFromArchive(Archive));
  }
  template <class S>
  static std::unique_ptr<S> Make() {
    auto Script = std::make_unique<S>();
    Script->Setup();
    return Script;
  }
  // The first letter of the Nth text laid out (texts counted from 0).
  static int FirstLetterOf(const std::vector<int>& Lengths, int N) {
    int First = 0;
    for (int I = 0; I < N; ++I) First += Lengths[static_cast<std::size_t>(I)];
    return First;
  }
  static std::vector<int> Times(const TLetterObject& L) {
    std::vector<int> T;
    for (const TLetterKey& K : L.Keys()) T.push_back(K.Time);
    return T;
  }
  static std::vector<int> Modes(const TLetterObject& L) {
    std::vector<int> M;
    for (const TLetterKey& K : L.Keys()) M.push_back(K.Mode);
    return M;
  }
  static TPoint Offset(const TLetterKey& K, const TLetterKey& Rest) {
    return TPoint{K.Pos.X - Rest.Pos.X, K.Pos.Y - Rest.Pos.Y};
  }

  TScopedFonts FFonts;
};

TEST_F(ScriptsTest, WindowsAndLetterCounts) {
  struct Case {
    std::unique_ptr<TDemoScript> Script;
    int Start, End, Letters;
  };
  Case Cases[] = {
      {Make<TIntroScript>(), 0, 2048, 153},      {Make<TPrizeScript>(), 2048, 4352, 490},
      {Make<TNoJokeScript>(), 4352, 5632, 83},   {Make<TCreditsScript>(), 5632, 7936, 212},
      {Make<TEpilogueScript>(), 7936, 8960, 69},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(C.Script->StartTick, C.Start);
    EXPECT_EQ(C.Script->EndTick, C.End);
    EXPECT_EQ(C.Script->Script.Count(), C.Letters) << C.Start;
    // Every letter has its keys and one character of a font the show has.
    for (int I = 0; I < C.Script->Script.Count(); ++I) {
      const TLetterObject& L = C.Script->Script.Letters(I);
      ASSERT_GE(L.Keys().size(), 4u);
      ASSERT_EQ(L.Text().size(), 1u);
      ASSERT_TRUE(L.FontIndex() >= 0 && L.FontIndex() <= 2);
    }
  }
}

TEST(ScriptTexts, LengthsTheTimingWasMadeFor) {
  const std::size_t Words[] = {4, 4, 4, 7};
  for (std::size_t I = 0; I < 4; ++I) EXPECT_EQ(ScriptTexts::kTitleWords[I].size(), Words[I]) << I;
  EXPECT_NE(ScriptTexts::kTitleWords[3].find('9'), std::string_view::npos);
  EXPECT_EQ(ScriptTexts::kTitleSentence.size(), 58u);
  EXPECT_EQ(ScriptTexts::kWebLine.size(), 44u);
  const std::size_t Prizes[] = {38, 36, 39, 24, 51, 60, 54, 38, 49, 39};
  for (std::size_t I = 0; I < 10; ++I) EXPECT_EQ(ScriptTexts::kPrizeLines[I].size(), Prizes[I]) << I;
  EXPECT_EQ(ScriptTexts::kCoderHandle.size(), 9u);
  EXPECT_EQ(ScriptTexts::kMusicianHandle.size(), 6u);
}

TEST_F(ScriptsTest, IntroKeys) {
  const auto S = Make<TIntroScript>();
  const std::vector<int> Lengths{4, 4, 4, 7, 58, 44, 8, 8, 8, 8};
  // Third letter of the first title word: from above, base 480 + 20.
  const TLetterObject& Above = S->Script.Letters(2);
  EXPECT_EQ(Times(Above), (std::vector<int>{500, 540, 800, 840}));
  EXPECT_EQ(Modes(Above), (std::vector<int>{4, 0, 4, 1}));
  EXPECT_EQ(Offset(Above.Keys()[0], Above.Keys()[1]), (TPoint{0, -25}));
  EXPECT_EQ(Above.Keys()[3].TopColor, kClear);
  // Before its first key it waits, fully white, above its place.
  TLetterKey State;
  ASSERT_TRUE(Above.Evaluate(0, State));
  EXPECT_EQ(State.Pos, Above.Keys()[0].Pos);
  EXPECT_EQ(State.TopColor, kWhite);
  // Last letter of the fourth word: from the right, base 608 + 60.
  const TLetterObject& Right = S->Script.Letters(FirstLetterOf(Lengths, 4) - 1);
  EXPECT_EQ(Times(Right), (std::vector<int>{668, 708, 968, 1008}));
  EXPECT_EQ(Offset(Right.Keys()[3], Right.Keys()[1]), (TPoint{80, 0}));
  // The title sentence scrolls from tick 992.
  const TLetterObject& Scroll = S->Script.Letters(FirstLetterOf(Lengths, 4) + 10);
  EXPECT_EQ(Times(Scroll), (std::vector<int>{992, 1642, 1672, 1712}));
  EXPECT_EQ(Scroll.Keys()[1].Pos.X - Scroll.Keys()[0].Pos.X, -630);
  EXPECT_EQ(Scroll.FontIndex(), 2);
  // "12.12.06" rises from below: fourth letter, base 1440 + 30.
  const TLetterObject& Below = S->Script.Letters(FirstLetterOf(Lengths, 9) + 3);
  EXPECT_EQ(Below.Text(), "1");
  EXPECT_EQ(Times(Below), (std::vector<int>{1470, 1510, 1770, 1810}));
  EXPECT_EQ(Modes(Below), (std::vector<int>{3, 0, 2, 1}));
  EXPECT_EQ(Offset(Below.Keys()[0], Below.Keys()[1]), (TPoint{0, 50}));
  EXPECT_EQ(Below.Keys()[0].TopColor, kClear);
}

TEST_F(ScriptsTest, PrizeKeys) {
  const auto S = Make<TPrizeScript>();
  const std::vector<int> Lengths{38, 36, 39, 24, 51, 60, 54, 38, 49, 39, 53, 5, 4};
  // Sixth letter of the T-shirt line: blue over white, D = 450 from tick 208.
  const TLetterObject& Line = S->Script.Letters(FirstLetterOf(Lengths, 1) + 5);
  EXPECT_EQ(Times(Line), (std::vector<int>{208, 708, 738, 778}));
  EXPECT_EQ(Modes(Line), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(Line.Keys()[0].TopColor, kBlue);
  EXPECT_EQ(Line.Keys()[2].BottomColor, kWhite);
  EXPECT_EQ(Line.Keys()[3].TopColor, kClear);
  const TLetterKey& K0 = Line.Keys()[0];
  EXPECT_EQ(Line.Keys()[1].Pos.X - K0.Pos.X, -655);
  EXPECT_EQ(Line.Keys()[2].Pos.X - K0.Pos.X, -705);
  EXPECT_EQ(Line.Keys()[3].Pos.X - K0.Pos.X, -780);
  // The closing note: red over amber from tick 1664.
  const TLetterObject& Note = S->Script.Letters(FirstLetterOf(Lengths, 10));
  EXPECT_EQ(Note.Text(), "C");
  EXPECT_EQ(Note.Keys()[0].Time, 1664);
  EXPECT_EQ(Note.Keys()[0].BottomColor, kAmber);
  // Second letter of "Info": base 16 + 10, falling away left and down.
  const TLetterObject& Info = S->Script.Letters(FirstLetterOf(Lengths, 12) + 1);
  EXPECT_EQ(Info.Text(), "n");
  EXPECT_EQ(Info.FontIndex(), 0);
  EXPECT_EQ(Times(Info), (std::vector<int>{26, 66, 176, 196}));
  EXPECT_EQ(Modes(Info), (std::vector<int>{3, 0, 2, 1}));
  EXPECT_EQ(Offset(Info.Keys()[3], Info.Keys()[1]), (TPoint{-70, 50}));
  EXPECT_EQ(Info.Keys()[3].TopColor, 0x000000FFu);
}

TEST_F(ScriptsTest, NoJokeWordsVanishTogether) {
  const auto S = Make<TNoJokeScript>();
  // The last letter of "joke compo!": base 632 + 70; every word leaves at 762 to 792.
  const TLetterObject& Last = S->Script.Letters(S->Script.Count() - 1);
  EXPECT_EQ(Last.Text(), "!");
  EXPECT_EQ(Times(Last), (std::vector<int>{702, 732, 762, 792}));
  EXPECT_EQ(Last.Keys()[3].TopColor, 0x000000FFu);
  EXPECT_EQ(Last.Keys()[3].BottomColor, 0x0000FFFFu);
  EXPECT_EQ(Times(S->Script.Letters(60)), (std::vector<int>{504, 534, 762, 792}));
  // Scroller: 600 ticks.
  EXPECT_EQ(Times(S->Script.Letters(0)), (std::vector<int>{0, 650, 680, 720}));

  TEmuSurface Dest;
  Dest.SetSize(80, 50);
  auto Lit = [&](int T) {
    Dest.Clear(kOpaqueBlack);
    S->Script.Render(Dest, T);
    int N = 0;
    for (int Y = 0; Y < 50; ++Y)
      for (int X = 0; X < 80; ++X) N += (Dest.GetPixel(X, Y) & 0x00FFFFFFu) != 0;
    return N;
  };
  EXPECT_GT(Lit(750), 200);
  // Fully transparent (though coloured red and yellow): nothing is drawn.
  EXPECT_EQ(Lit(792), 0);
}

TEST_F(ScriptsTest, CreditsKeys) {
  const auto S = Make<TCreditsScript>();
  const std::vector<int> Lengths{112, 50, 4, 7, 8, 9, 5, 6, 5, 6};
  // "Demo" assembles from its end; entry keys at 42 - 7 x Index, swapped colours.
  for (int I = 0; I < 4; ++I) {
    const TLetterObject& L = S->Script.Letters(FirstLetterOf(Lengths, 2) + I);
    const int Entry = 42 - 7 * I;
    EXPECT_EQ(Times(L), (std::vector<int>{0, Entry, Entry + 30, Entry + 100, Entry + 130})) << I;
    EXPECT_EQ(Modes(L), (std::vector<int>{0, 4, 0, 4, 0}));
    EXPECT_EQ(L.Keys()[0].TopColor, kClear);
    EXPECT_EQ(L.Keys()[1].TopColor, kYellow);
    EXPECT_EQ(L.Keys()[1].BottomColor, kGreen);
    EXPECT_EQ(L.Keys()[2].TopColor, kGreen);
    EXPECT_EQ(Offset(L.Keys()[1], L.Keys()[2]), (TPoint{0, -25}));
  }
  // "Credits" rises in from its beginning: third letter at 16 + 14.
  const TLetterObject& Rise = S->Script.Letters(FirstLetterOf(Lengths, 3) + 2);
  EXPECT_EQ(Times(Rise), (std::vector<int>{0, 30, 60, 130, 160}));
  EXPECT_EQ(Offset(Rise.Keys()[1], Rise.Keys()[2]), (TPoint{0, 30}));
  EXPECT_EQ(Offset(Rise.Keys()[4], Rise.Keys()[2]), (TPoint{0, 10}));
  // Third letter of the coder's handle zooms in from the right at four times the size.
  const TLetterObject& Coder = S->Script.Letters(FirstLetterOf(Lengths, 5) + 2);
  EXPECT_EQ(Times(Coder), (std::vector<int>{0, 202, 232, 432, 462}));
  EXPECT_DOUBLE_EQ(Coder.Keys()[1].Scale, 4.0);
  EXPECT_DOUBLE_EQ(Coder.Keys()[2].Scale, 1.0);
  EXPECT_DOUBLE_EQ(Coder.Keys()[4].Scale, 3.0);
  EXPECT_EQ(Offset(Coder.Keys()[1], Coder.Keys()[2]), (TPoint{100, 0}));
  EXPECT_EQ(Offset(Coder.Keys()[4], Coder.Keys()[2]), (TPoint{0, 50}));
  EXPECT_EQ(Coder.Keys()[1].TopColor, kWhite);
  EXPECT_EQ(Coder.Keys()[2].TopColor, kBlue);
  // "Code/gfx" from the left, from its end: letter 7 enters at 128 + 50 - 35.
  const TLetterObject& Code = S->Script.Letters(FirstLetterOf(Lengths, 4) + 7);
  EXPECT_EQ(Times(Code), (std::vector<int>{0, 143, 173, 373, 403}));
  EXPECT_EQ(Offset(Code.Keys()[4], Code.Keys()[2]), (TPoint{0, -80}));
  // The long scroll: held invisible, then 900 ticks from tick 768.
  const TLetterObject& Scroll = S->Script.Letters(0);
  EXPECT_EQ(Times(Scroll), (std::vector<int>{0, 768, 1718, 1748, 1788}));
  EXPECT_EQ(Scroll.Keys()[0].TopColor, kClear);
  EXPECT_EQ(Scroll.Keys()[0].Pos, Scroll.Keys()[1].Pos);
  EXPECT_EQ(Scroll.Keys()[2].Pos.X - Scroll.Keys()[1].Pos.X, -1080);
  // The music lines are laid out twice, identically.
  for (int I = 0; I < 11; ++I) {
    const TLetterObject& A = S->Script.Letters(FirstLetterOf(Lengths, 6) + I);
    const TLetterObject& B = S->Script.Letters(FirstLetterOf(Lengths, 8) + I);
    EXPECT_EQ(A.Text(), B.Text());
    EXPECT_EQ(Times(A), Times(B));
    EXPECT_EQ(A.Keys()[2].Pos, B.Keys()[2].Pos);
    EXPECT_EQ(A.Keys()[2].BottomColor, B.Keys()[2].BottomColor);
  }
}

TEST_F(ScriptsTest, EpilogueFadesAndZoom) {
  const auto S = Make<TEpilogueScript>();
  const std::vector<int> Lengths{8, 4, 6, 3, 8, 5, 8, 3, 3, 4, 4, 4, 4, 5};
  // However late a letter faded in, each sentence leaves at one moment.
  for (int I = 0; I < FirstLetterOf(Lengths, 7); ++I) {
    const TLetterObject& L = S->Script.Letters(I);
    const int Out = I < FirstLetterOf(Lengths, 3) ? 200 : 456;
    EXPECT_EQ(L.Keys()[2].Time, Out) << I;
    EXPECT_EQ(L.Keys()[3].Time, Out + 20) << I;
    EXPECT_EQ(L.Keys()[3].TopColor, kClear);
  }
  EXPECT_EQ(Times(S->Script.Letters(FirstLetterOf(Lengths, 2) + 5)), (std::vector<int>{37, 57, 200, 220}));
  // "Make" flashes from tick 576.
  EXPECT_EQ(Times(S->Script.Letters(FirstLetterOf(Lengths, 9) + 2)), (std::vector<int>{578, 598, 618, 638}));
  // Last letter of "Good?": in from 708, grows from 820 to 835.
  const TLetterObject& Good = S->Script.Letters(S->Script.Count() - 1);
  EXPECT_EQ(Good.Text(), "?");
  EXPECT_EQ(Times(Good), (std::vector<int>{708, 728, 820, 835}));
  EXPECT_DOUBLE_EQ(Good.Keys()[3].Scale, 8.0);
  EXPECT_EQ(Good.Keys()[3].TopColor, 0x00FFFFFFu);
  EXPECT_EQ(Offset(Good.Keys()[3], Good.Keys()[2]), (TPoint{0, -20}));
}

// Where AddText centres character Index of a line whose first cell's corner
// is (X, Y), at scale 1: the pen walks the font's own advances, a character
// without a glyph taking 0.3 of the cell, each followed by the interleave.
TPoint CentreOf(const TEmuFont& Font, std::string_view Text, int X, int Y, int Interleave, std::size_t Index) {
  const int Cell = Font.Image().PatternWidth();
  const int Middle = Y + Font.Image().PatternHeight() / 2;
  int Pen = X;
  for (std::size_t I = 0;; ++I) {
    const int G = static_cast<unsigned char>(Text[I]) - Font.FirstLetter();
    const bool Glyph = G >= 0 && G < static_cast<int>(Font.Glyphs().size());
    if (Glyph && I == Index)
      return {Pen + static_cast<int>(std::nearbyint(Font.Glyphs()[std::size_t(G)].Advance * 0.5)), Middle};
    Pen += Glyph ? Font.Glyphs()[std::size_t(G)].Advance : static_cast<int>(std::nearbyint(Cell * 0.3));
    if (I == Index) return {Pen + Interleave, Middle};
    Pen += Interleave;
  }
}

TEST_F(ScriptsTest, LettersStandWhereTheirLinesLayThemOut) {
  const auto Intro = Make<TIntroScript>();
  const auto Prize = Make<TPrizeScript>();
  const auto Nojoke = Make<TNoJokeScript>();
  const auto Credits = Make<TCreditsScript>();
  const auto Epilogue = Make<TEpilogueScript>();
  const std::vector<int> IntroLengths{4, 4, 4, 7, 58, 44, 8, 8, 8, 8};
  const std::vector<int> PrizeLengths{38, 36, 39, 24, 51, 60, 54, 38, 49, 39, 53, 5, 4};
  // A line, a letter of it, and a moment it sits at its place moved by (DX, DY).
  struct Case {
    const TDemoScript* Script;
    int FirstLetter;
    std::string_view Text;
    int Font, X, Y, Interleave;
    std::size_t Index;
    int Time, DX, DY;
  };
  std::vector<Case> Cases{
      {Intro.get(), 0, ScriptTexts::kTitleWords[0], 0, -1, 0, -1, 2, 480 + 20 + 40, 0, 0},
      {Intro.get(), FirstLetterOf(IntroLengths, 3), ScriptTexts::kTitleWords[3], 0, 9, 31, -1, 5, 608 + 50 + 40, 0, 0},
      {Intro.get(), FirstLetterOf(IntroLengths, 4), ScriptTexts::kTitleSentence, 2, 0, -1, 0, 30, 992, 80, 0},
      {Intro.get(), FirstLetterOf(IntroLengths, 7), "11.11.06", 1, 30, 32, -1, 6, 1056 + 60 + 40, 0, 0},
      {Prize.get(), 0, ScriptTexts::kPrizeLines[0], 2, 0, 2, -1, 0, 192, 80, 0},
      {Prize.get(), 0, ScriptTexts::kPrizeLines[0], 2, 0, 2, -1, 37, 192 + 550, -575, 0},
      {Prize.get(), FirstLetterOf(PrizeLengths, 4), ScriptTexts::kPrizeLines[4], 2, 0, 24, -1, 20, 560, 80, 0},
      {Prize.get(), FirstLetterOf(PrizeLengths, 10), "Check the competition website for updated prize info!", 2, 0, 12,
       -1, 9, 1664 + 580, -625, 0},
      {Prize.get(), FirstLetterOf(PrizeLengths, 11), "Prize", 0, 10, 5, -1, 4, 40 + 40, 0, 0},
      {Prize.get(), FirstLetterOf(PrizeLengths, 12), "Info", 0, 28, 20, -1, 0, 16 + 40, 0, 0},
      {Prize.get(), FirstLetterOf(PrizeLengths, 12), "Info", 0, 28, 20, -1, 3, 16 + 30 + 170, -70, 50},
      {Nojoke.get(), 83 - 11 - 8, "is not a", 0, 14, 13, -1, 3, 568 + 21 + 30, 0, 0},
      {Credits.get(), 162, "Demo", 0, 15, 7, -1, 1, -8 + 50 - 7 + 30, 0, 0},
      {Epilogue.get(), 69 - 5, "Good?", 0, 14, 12, -1, 4, 704 + 4 + 20, 0, 0},
  };
  // The middle letter of every prize line as it enters from the right.
  const int PrizeY[] = {2, 17, 32, 10, 24, 2, 17, 32, 10, 24};
  const int PrizeStart[] = {192, 208, 224, 544, 560, 800, 832, 864, 1312, 1328};
  for (int I = 0; I < 10; ++I) {
    const std::string_view Line = ScriptTexts::kPrizeLines[std::size_t(I)];
    Cases.push_back({Prize.get(), FirstLetterOf(PrizeLengths, I), Line, 2, 0, PrizeY[I], -1, Line.size() / 2,
                     PrizeStart[I], 80, 0});
  }
  for (const Case& C : Cases) {
    const TLetterObject& Letter = C.Script->Script.Letters(C.FirstLetter + static_cast<int>(C.Index));
    ASSERT_EQ(Letter.Text(), std::string(1, C.Text[C.Index])) << C.Text;
    ASSERT_EQ(Letter.FontIndex(), C.Font) << C.Text;
    const TPoint Rest = CentreOf(*Fonts->Items(C.Font), C.Text, C.X, C.Y, C.Interleave, C.Index);
    TLetterKey State;
    ASSERT_TRUE(Letter.Evaluate(C.Time, State));
    EXPECT_EQ(State.Pos, (TPoint{Rest.X + C.DX, Rest.Y + C.DY})) << C.Text << " letter " << C.Index << " at " << C.Time;
  }
}

TEST_F(ScriptsTest, TextsAtRestFitTheScreenAndScrollsLeaveIt) {
  struct Fit {
    int Font, X;
    std::string_view Text;
  };
  const Fit Rest[] = {
      {0, -1, ScriptTexts::kTitleWords[0]},
      {0, 36, ScriptTexts::kTitleWords[1]},
      {0, 16, ScriptTexts::kTitleWords[2]},
      {0, 9, ScriptTexts::kTitleWords[3]},
      {1, 3, "Start at"},
      {1, 30, "11.11.06"},
      {1, 0, "Deadline"},
      {1, 25, "12.12.06"},
      {0, 0, "joke compo!"},
      {0, 14, "is not a"},
      {0, 15, "Credits"},
      {2, 10, "Code/gfx"},
      {2, 5, ScriptTexts::kCoderHandle},
      {2, 24, ScriptTexts::kMusicianHandle},
      {0, 12, "question"},
      {0, 20, "remains!"},
      {0, 24, "passed"},
  };
  for (const Fit& F : Rest) {
    TEmuFont& Font = *Fonts->Items(F.Font);
    Font.SetScale(1.0);
    Font.SetInterleave(-1);
    EXPECT_LE(F.X + Font.TextWidth(F.Text), 80) << F.Text;
  }
  // Scroller lines 15 pixels apart do not overlap.
  EXPECT_LE(Fonts->Items(2)->TextHeight(""), 15);
  // No letter of a scroll line is still on screen while it pauses.
  struct Scroll {
    int Font, Interleave, Stop;
    std::string_view Text;
  };
  std::vector<Scroll> Scrolls{
      {2, 0, 550, ScriptTexts::kTitleSentence},
      {2, 0, 550, ScriptTexts::kWebLine},
      {0, -1, 575, "You cannot imagine how many things can be done in text mode!"},
      {2, -1, 575, "Check the competition website for updated prize info!"},
      {2, -1, 1000,
       "Do not forget to read the accompanying NFO file and check QUIL web site for updated rules and prize "
       "information!"},
  };
  for (std::string_view P : ScriptTexts::kPrizeLines) Scrolls.push_back({2, -1, 575, P});
  for (const Scroll& Sc : Scrolls) {
    TEmuFont& Font = *Fonts->Items(Sc.Font);
    Font.SetInterleave(Sc.Interleave);
    EXPECT_LE(Font.TextWidth(Sc.Text), Sc.Stop) << Sc.Text;
  }
}

}  // namespace
