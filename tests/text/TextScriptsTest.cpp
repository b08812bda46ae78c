#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FontFixture.h"
#include "archive/KestrixDb.h"
#include "scripts/CreditsScript.h"
#include "scripts/EpilogueScript.h"
#include "scripts/IntroScript.h"
#include "scripts/NoJokeScript.h"
#include "scripts/PrizeScript.h"
#include "scripts/ScriptTexts.h"

namespace {

using namespace ScriptColors;

// The scripts with the fonts of the built archive.
class ScriptsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TKXDb archive;
    archive.SetFileName(Q9_BINARY_DIR "/quil9inv");
    archive.OpenMode = opReadOnly;
    ASSERT_TRUE(FFonts.List().LoadFromArchive(archive));
  }
  template <class S>
  static std::unique_ptr<S> Make() {
    auto s = std::make_unique<S>();
    s->Setup();
    return s;
  }
  // The first letter of the Nth text laid out (texts counted from 0).
  static int FirstLetterOf(const std::vector<int>& Lengths, int N) {
    int first = 0;
    for (int i = 0; i < N; ++i) first += Lengths[static_cast<std::size_t>(i)];
    return first;
  }
  static std::vector<int> Times(const TLetterObject& L) {
    std::vector<int> t;
    for (const TLetterKey& k : L.Keys()) t.push_back(k.Time);
    return t;
  }
  static std::vector<int> Modes(const TLetterObject& L) {
    std::vector<int> m;
    for (const TLetterKey& k : L.Keys()) m.push_back(k.Mode);
    return m;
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
  Case cases[] = {
      {Make<TIntroScript>(), 0, 2048, 153},      {Make<TPrizeScript>(), 2048, 4352, 490},
      {Make<TNoJokeScript>(), 4352, 5632, 83},   {Make<TCreditsScript>(), 5632, 7936, 212},
      {Make<TEpilogueScript>(), 7936, 8960, 69},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Script->StartTick, c.Start);
    EXPECT_EQ(c.Script->EndTick, c.End);
    EXPECT_EQ(c.Script->Script.Count(), c.Letters) << c.Start;
    // Every letter has its keys and one character of a font the show has.
    for (int i = 0; i < c.Script->Script.Count(); ++i) {
      const TLetterObject& l = c.Script->Script.Letters(i);
      ASSERT_GE(l.Keys().size(), 4u);
      ASSERT_EQ(l.Text().size(), 1u);
      ASSERT_TRUE(l.FontIndex() >= 0 && l.FontIndex() <= 2);
    }
  }
}

TEST(ScriptTexts, LengthsTheTimingWasMadeFor) {
  const std::size_t words[] = {4, 4, 4, 7};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(ScriptTexts::kTitleWords[i].size(), words[i]) << i;
  EXPECT_NE(ScriptTexts::kTitleWords[3].find('9'), std::string_view::npos);
  EXPECT_EQ(ScriptTexts::kTitleSentence.size(), 58u);
  EXPECT_EQ(ScriptTexts::kWebLine.size(), 44u);
  const std::size_t prizes[] = {38, 36, 39, 24, 51, 60, 54, 38, 49, 39};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(ScriptTexts::kPrizeLines[i].size(), prizes[i]) << i;
  EXPECT_EQ(ScriptTexts::kCoderHandle.size(), 9u);
  EXPECT_EQ(ScriptTexts::kMusicianHandle.size(), 6u);
}

TEST_F(ScriptsTest, IntroKeys) {
  const auto s = Make<TIntroScript>();
  const std::vector<int> lengths{4, 4, 4, 7, 58, 44, 8, 8, 8, 8};
  // Third letter of the first title word: from above, base 480 + 20.
  const TLetterObject& above = s->Script.Letters(2);
  EXPECT_EQ(Times(above), (std::vector<int>{500, 540, 800, 840}));
  EXPECT_EQ(Modes(above), (std::vector<int>{4, 0, 4, 1}));
  EXPECT_EQ(Offset(above.Keys()[0], above.Keys()[1]), (TPoint{0, -25}));
  EXPECT_EQ(above.Keys()[3].TopColor, kClear);
  // Before its first key it waits, fully white, above its place.
  TLetterKey state;
  ASSERT_TRUE(above.Evaluate(0, state));
  EXPECT_EQ(state.Pos, above.Keys()[0].Pos);
  EXPECT_EQ(state.TopColor, kWhite);
  // Last letter of the fourth word: from the right, base 608 + 60.
  const TLetterObject& right = s->Script.Letters(FirstLetterOf(lengths, 4) - 1);
  EXPECT_EQ(Times(right), (std::vector<int>{668, 708, 968, 1008}));
  EXPECT_EQ(Offset(right.Keys()[3], right.Keys()[1]), (TPoint{80, 0}));
  // The title sentence scrolls from tick 992.
  const TLetterObject& scroll = s->Script.Letters(FirstLetterOf(lengths, 4) + 10);
  EXPECT_EQ(Times(scroll), (std::vector<int>{992, 1642, 1672, 1712}));
  EXPECT_EQ(scroll.Keys()[1].Pos.X - scroll.Keys()[0].Pos.X, -630);
  EXPECT_EQ(scroll.FontIndex(), 2);
  // "12.12.06" rises from below: fourth letter, base 1440 + 30.
  const TLetterObject& below = s->Script.Letters(FirstLetterOf(lengths, 9) + 3);
  EXPECT_EQ(below.Text(), "1");
  EXPECT_EQ(Times(below), (std::vector<int>{1470, 1510, 1770, 1810}));
  EXPECT_EQ(Modes(below), (std::vector<int>{3, 0, 2, 1}));
  EXPECT_EQ(Offset(below.Keys()[0], below.Keys()[1]), (TPoint{0, 50}));
  EXPECT_EQ(below.Keys()[0].TopColor, kClear);
}

TEST_F(ScriptsTest, PrizeKeys) {
  const auto s = Make<TPrizeScript>();
  const std::vector<int> lengths{38, 36, 39, 24, 51, 60, 54, 38, 49, 39, 53, 5, 4};
  // Sixth letter of the T-shirt line: blue over white, D = 450 from tick 208.
  const TLetterObject& line = s->Script.Letters(FirstLetterOf(lengths, 1) + 5);
  EXPECT_EQ(Times(line), (std::vector<int>{208, 708, 738, 778}));
  EXPECT_EQ(Modes(line), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(line.Keys()[0].TopColor, kBlue);
  EXPECT_EQ(line.Keys()[2].BottomColor, kWhite);
  EXPECT_EQ(line.Keys()[3].TopColor, kClear);
  const TLetterKey& k0 = line.Keys()[0];
  EXPECT_EQ(line.Keys()[1].Pos.X - k0.Pos.X, -655);
  EXPECT_EQ(line.Keys()[2].Pos.X - k0.Pos.X, -705);
  EXPECT_EQ(line.Keys()[3].Pos.X - k0.Pos.X, -780);
  // The closing note: red over amber from tick 1664.
  const TLetterObject& note = s->Script.Letters(FirstLetterOf(lengths, 10));
  EXPECT_EQ(note.Text(), "C");
  EXPECT_EQ(note.Keys()[0].Time, 1664);
  EXPECT_EQ(note.Keys()[0].BottomColor, kAmber);
  // Second letter of "Info": base 16 + 10, falling away left and down.
  const TLetterObject& info = s->Script.Letters(FirstLetterOf(lengths, 12) + 1);
  EXPECT_EQ(info.Text(), "n");
  EXPECT_EQ(info.FontIndex(), 0);
  EXPECT_EQ(Times(info), (std::vector<int>{26, 66, 176, 196}));
  EXPECT_EQ(Modes(info), (std::vector<int>{3, 0, 2, 1}));
  EXPECT_EQ(Offset(info.Keys()[3], info.Keys()[1]), (TPoint{-70, 50}));
  EXPECT_EQ(info.Keys()[3].TopColor, 0x000000FFu);
}

TEST_F(ScriptsTest, NoJokeWordsVanishTogether) {
  const auto s = Make<TNoJokeScript>();
  // The last letter of "joke compo!": base 632 + 70; every word leaves at 762 to 792.
  const TLetterObject& last = s->Script.Letters(s->Script.Count() - 1);
  EXPECT_EQ(last.Text(), "!");
  EXPECT_EQ(Times(last), (std::vector<int>{702, 732, 762, 792}));
  EXPECT_EQ(last.Keys()[3].TopColor, 0x000000FFu);
  EXPECT_EQ(last.Keys()[3].BottomColor, 0x0000FFFFu);
  EXPECT_EQ(Times(s->Script.Letters(60)), (std::vector<int>{504, 534, 762, 792}));
  // Scroller: 600 ticks.
  EXPECT_EQ(Times(s->Script.Letters(0)), (std::vector<int>{0, 650, 680, 720}));

  TEmuSurface dest;
  dest.SetSize(80, 50);
  auto lit = [&](int T) {
    dest.Clear(kOpaqueBlack);
    s->Script.Render(dest, T);
    int n = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 80; ++x) n += (dest.GetPixel(x, y) & 0x00FFFFFFu) != 0;
    return n;
  };
  EXPECT_GT(lit(750), 200);
  // Fully transparent (though coloured red and yellow): nothing is drawn.
  EXPECT_EQ(lit(792), 0);
}

TEST_F(ScriptsTest, CreditsKeys) {
  const auto s = Make<TCreditsScript>();
  const std::vector<int> lengths{112, 50, 4, 7, 8, 9, 5, 6, 5, 6};
  // "Demo" assembles from its end; entry keys at 42 - 7 x Index, swapped colours.
  for (int i = 0; i < 4; ++i) {
    const TLetterObject& l = s->Script.Letters(FirstLetterOf(lengths, 2) + i);
    const int entry = 42 - 7 * i;
    EXPECT_EQ(Times(l), (std::vector<int>{0, entry, entry + 30, entry + 100, entry + 130})) << i;
    EXPECT_EQ(Modes(l), (std::vector<int>{0, 4, 0, 4, 0}));
    EXPECT_EQ(l.Keys()[0].TopColor, kClear);
    EXPECT_EQ(l.Keys()[1].TopColor, kYellow);
    EXPECT_EQ(l.Keys()[1].BottomColor, kGreen);
    EXPECT_EQ(l.Keys()[2].TopColor, kGreen);
    EXPECT_EQ(Offset(l.Keys()[1], l.Keys()[2]), (TPoint{0, -25}));
  }
  // "Credits" rises in from its beginning: third letter at 16 + 14.
  const TLetterObject& rise = s->Script.Letters(FirstLetterOf(lengths, 3) + 2);
  EXPECT_EQ(Times(rise), (std::vector<int>{0, 30, 60, 130, 160}));
  EXPECT_EQ(Offset(rise.Keys()[1], rise.Keys()[2]), (TPoint{0, 30}));
  EXPECT_EQ(Offset(rise.Keys()[4], rise.Keys()[2]), (TPoint{0, 10}));
  // Third letter of the coder's handle zooms in from the right at four times the size.
  const TLetterObject& coder = s->Script.Letters(FirstLetterOf(lengths, 5) + 2);
  EXPECT_EQ(Times(coder), (std::vector<int>{0, 202, 232, 432, 462}));
  EXPECT_DOUBLE_EQ(coder.Keys()[1].Scale, 4.0);
  EXPECT_DOUBLE_EQ(coder.Keys()[2].Scale, 1.0);
  EXPECT_DOUBLE_EQ(coder.Keys()[4].Scale, 3.0);
  EXPECT_EQ(Offset(coder.Keys()[1], coder.Keys()[2]), (TPoint{100, 0}));
  EXPECT_EQ(Offset(coder.Keys()[4], coder.Keys()[2]), (TPoint{0, 50}));
  EXPECT_EQ(coder.Keys()[1].TopColor, kWhite);
  EXPECT_EQ(coder.Keys()[2].TopColor, kBlue);
  // "Code/gfx" from the left, from its end: letter 7 enters at 128 + 50 - 35.
  const TLetterObject& code = s->Script.Letters(FirstLetterOf(lengths, 4) + 7);
  EXPECT_EQ(Times(code), (std::vector<int>{0, 143, 173, 373, 403}));
  EXPECT_EQ(Offset(code.Keys()[4], code.Keys()[2]), (TPoint{0, -80}));
  // The long scroll: held invisible, then 900 ticks from tick 768.
  const TLetterObject& scroll = s->Script.Letters(0);
  EXPECT_EQ(Times(scroll), (std::vector<int>{0, 768, 1718, 1748, 1788}));
  EXPECT_EQ(scroll.Keys()[0].TopColor, kClear);
  EXPECT_EQ(scroll.Keys()[0].Pos, scroll.Keys()[1].Pos);
  EXPECT_EQ(scroll.Keys()[2].Pos.X - scroll.Keys()[1].Pos.X, -1080);
  // The music lines are laid out twice, identically.
  for (int i = 0; i < 11; ++i) {
    const TLetterObject& a = s->Script.Letters(FirstLetterOf(lengths, 6) + i);
    const TLetterObject& b = s->Script.Letters(FirstLetterOf(lengths, 8) + i);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(Times(a), Times(b));
    EXPECT_EQ(a.Keys()[2].Pos, b.Keys()[2].Pos);
    EXPECT_EQ(a.Keys()[2].BottomColor, b.Keys()[2].BottomColor);
  }
}

TEST_F(ScriptsTest, EpilogueFadesAndZoom) {
  const auto s = Make<TEpilogueScript>();
  const std::vector<int> lengths{8, 4, 6, 3, 8, 5, 8, 3, 3, 4, 4, 4, 4, 5};
  // However late a letter faded in, each sentence leaves at one moment.
  for (int i = 0; i < FirstLetterOf(lengths, 7); ++i) {
    const TLetterObject& l = s->Script.Letters(i);
    const int out = i < FirstLetterOf(lengths, 3) ? 200 : 456;
    EXPECT_EQ(l.Keys()[2].Time, out) << i;
    EXPECT_EQ(l.Keys()[3].Time, out + 20) << i;
    EXPECT_EQ(l.Keys()[3].TopColor, kClear);
  }
  EXPECT_EQ(Times(s->Script.Letters(FirstLetterOf(lengths, 2) + 5)), (std::vector<int>{37, 57, 200, 220}));
  // "Make" flashes from tick 576.
  EXPECT_EQ(Times(s->Script.Letters(FirstLetterOf(lengths, 9) + 2)), (std::vector<int>{578, 598, 618, 638}));
  // Last letter of "Good?": in from 708, grows from 820 to 835.
  const TLetterObject& good = s->Script.Letters(s->Script.Count() - 1);
  EXPECT_EQ(good.Text(), "?");
  EXPECT_EQ(Times(good), (std::vector<int>{708, 728, 820, 835}));
  EXPECT_DOUBLE_EQ(good.Keys()[3].Scale, 8.0);
  EXPECT_EQ(good.Keys()[3].TopColor, 0x00FFFFFFu);
  EXPECT_EQ(Offset(good.Keys()[3], good.Keys()[2]), (TPoint{0, -20}));
}

// Where AddText centres character Index of a line whose first cell's corner
// is (X, Y), at scale 1: the pen walks the font's own advances, a character
// without a glyph taking 0.3 of the cell, each followed by the interleave.
TPoint CentreOf(const TEmuFont& Font, std::string_view Text, int X, int Y, int Interleave, std::size_t Index) {
  const int cell = Font.Image().PatternWidth();
  const int middle = Y + Font.Image().PatternHeight() / 2;
  int pen = X;
  for (std::size_t i = 0;; ++i) {
    const int g = static_cast<unsigned char>(Text[i]) - Font.FirstLetter();
    const bool glyph = g >= 0 && g < static_cast<int>(Font.Glyphs().size());
    if (glyph && i == Index)
      return {pen + static_cast<int>(std::nearbyint(Font.Glyphs()[std::size_t(g)].Advance * 0.5)), middle};
    pen += glyph ? Font.Glyphs()[std::size_t(g)].Advance : static_cast<int>(std::nearbyint(cell * 0.3));
    if (i == Index) return {pen + Interleave, middle};
    pen += Interleave;
  }
}

TEST_F(ScriptsTest, LettersStandWhereTheirLinesLayThemOut) {
  const auto intro = Make<TIntroScript>();
  const auto prize = Make<TPrizeScript>();
  const auto nojoke = Make<TNoJokeScript>();
  const auto credits = Make<TCreditsScript>();
  const auto epilogue = Make<TEpilogueScript>();
  const std::vector<int> introLengths{4, 4, 4, 7, 58, 44, 8, 8, 8, 8};
  const std::vector<int> prizeLengths{38, 36, 39, 24, 51, 60, 54, 38, 49, 39, 53, 5, 4};
  // A line, a letter of it, and a moment it sits at its place moved by (DX, DY).
  struct Case {
    const TDemoScript* Script;
    int FirstLetter;
    std::string_view Text;
    int Font, X, Y, Interleave;
    std::size_t Index;
    int Time, DX, DY;
  };
  std::vector<Case> cases{
      {intro.get(), 0, ScriptTexts::kTitleWords[0], 0, -1, 0, -1, 2, 480 + 20 + 40, 0, 0},
      {intro.get(), FirstLetterOf(introLengths, 3), ScriptTexts::kTitleWords[3], 0, 9, 31, -1, 5, 608 + 50 + 40, 0, 0},
      {intro.get(), FirstLetterOf(introLengths, 4), ScriptTexts::kTitleSentence, 2, 0, -1, 0, 30, 992, 80, 0},
      {intro.get(), FirstLetterOf(introLengths, 7), "11.11.06", 1, 30, 32, -1, 6, 1056 + 60 + 40, 0, 0},
      {prize.get(), 0, ScriptTexts::kPrizeLines[0], 2, 0, 2, -1, 0, 192, 80, 0},
      {prize.get(), 0, ScriptTexts::kPrizeLines[0], 2, 0, 2, -1, 37, 192 + 550, -575, 0},
      {prize.get(), FirstLetterOf(prizeLengths, 4), ScriptTexts::kPrizeLines[4], 2, 0, 24, -1, 20, 560, 80, 0},
      {prize.get(), FirstLetterOf(prizeLengths, 10), "Check the competition website for updated prize info!", 2, 0, 12,
       -1, 9, 1664 + 580, -625, 0},
      {prize.get(), FirstLetterOf(prizeLengths, 11), "Prize", 0, 10, 5, -1, 4, 40 + 40, 0, 0},
      {prize.get(), FirstLetterOf(prizeLengths, 12), "Info", 0, 28, 20, -1, 0, 16 + 40, 0, 0},
      {prize.get(), FirstLetterOf(prizeLengths, 12), "Info", 0, 28, 20, -1, 3, 16 + 30 + 170, -70, 50},
      {nojoke.get(), 83 - 11 - 8, "is not a", 0, 14, 13, -1, 3, 568 + 21 + 30, 0, 0},
      {credits.get(), 162, "Demo", 0, 15, 7, -1, 1, -8 + 50 - 7 + 30, 0, 0},
      {epilogue.get(), 69 - 5, "Good?", 0, 14, 12, -1, 4, 704 + 4 + 20, 0, 0},
  };
  // The middle letter of every prize line as it enters from the right.
  const int prizeY[] = {2, 17, 32, 10, 24, 2, 17, 32, 10, 24};
  const int prizeStart[] = {192, 208, 224, 544, 560, 800, 832, 864, 1312, 1328};
  for (int i = 0; i < 10; ++i) {
    const std::string_view line = ScriptTexts::kPrizeLines[std::size_t(i)];
    cases.push_back({prize.get(), FirstLetterOf(prizeLengths, i), line, 2, 0, prizeY[i], -1, line.size() / 2,
                     prizeStart[i], 80, 0});
  }
  for (const Case& c : cases) {
    const TLetterObject& letter = c.Script->Script.Letters(c.FirstLetter + static_cast<int>(c.Index));
    ASSERT_EQ(letter.Text(), std::string(1, c.Text[c.Index])) << c.Text;
    ASSERT_EQ(letter.FontIndex(), c.Font) << c.Text;
    const TPoint rest = CentreOf(*Fonts->Items(c.Font), c.Text, c.X, c.Y, c.Interleave, c.Index);
    TLetterKey state;
    ASSERT_TRUE(letter.Evaluate(c.Time, state));
    EXPECT_EQ(state.Pos, (TPoint{rest.X + c.DX, rest.Y + c.DY})) << c.Text << " letter " << c.Index << " at " << c.Time;
  }
}

TEST_F(ScriptsTest, TextsAtRestFitTheScreenAndScrollsLeaveIt) {
  struct Fit {
    int Font, X;
    std::string_view Text;
  };
  const Fit rest[] = {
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
  for (const Fit& f : rest) {
    TEmuFont& font = *Fonts->Items(f.Font);
    font.SetScale(1.0);
    font.SetInterleave(-1);
    EXPECT_LE(f.X + font.TextWidth(f.Text), 80) << f.Text;
  }
  // Scroller lines 15 pixels apart do not overlap.
  EXPECT_LE(Fonts->Items(2)->TextHeight(""), 15);
  // No letter of a scroll line is still on screen while it pauses.
  struct Scroll {
    int Font, Interleave, Stop;
    std::string_view Text;
  };
  std::vector<Scroll> scrolls{
      {2, 0, 550, ScriptTexts::kTitleSentence},
      {2, 0, 550, ScriptTexts::kWebLine},
      {0, -1, 575, "You cannot imagine how many things can be done in text mode!"},
      {2, -1, 575, "Check the competition website for updated prize info!"},
      {2, -1, 1000,
       "Do not forget to read the accompanying NFO file and check QUIL web site for updated rules and prize "
       "information!"},
  };
  for (std::string_view p : ScriptTexts::kPrizeLines) scrolls.push_back({2, -1, 575, p});
  for (const Scroll& sc : scrolls) {
    TEmuFont& font = *Fonts->Items(sc.Font);
    font.SetInterleave(sc.Interleave);
    EXPECT_LE(font.TextWidth(sc.Text), sc.Stop) << sc.Text;
  }
}

}  // namespace
