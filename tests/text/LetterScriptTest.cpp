#include <gtest/gtest.h>

#include <vector>

#include "FontFixture.h"
#include "text/LetterScript.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

int IndexOf(const TLetterObject& L, const TLetterKey* K) { return K ? static_cast<int>(K - L.Keys().data()) : -1; }

TEST(LetterKeys, FindersScanInAddedOrderAndFallBackToTheNearestKey) {
  TLetterObject l(nullptr);
  EXPECT_EQ(l.FindKeyBefore(0), nullptr);
  EXPECT_EQ(l.FindKeyAfter(0), nullptr);
  for (int t : {30, 10, 20, 10}) l.AddKey(t, TPoint{t, 0}, kWhite, 1.0, imLinear);
  struct Case {
    int Time, Before, After;
  };
  const Case cases[] = {
      {15, 1, 2},  // between 10 and 20
      {10, 1, 2},  // equal time: the first added of the two tens
      {5, 1, 1},   // before every key: the nearest, the first ten
      {30, 0, 0},  // the last key: nothing after, the nearest is itself
      {99, 0, 0}, {25, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexOf(l, l.FindKeyBefore(c.Time)), c.Before) << c.Time;
    EXPECT_EQ(IndexOf(l, l.FindKeyAfter(c.Time)), c.After) << c.Time;
  }
}

TEST(LetterKeys, TimeOffsetAppliesWhenAKeyIsAdded) {
  TLetterObject l(nullptr);
  EXPECT_EQ(l.AddKey(5, TPoint{}, kWhite, 1.0, imHold), 0);
  l.SetTimeOffset(1000);
  EXPECT_EQ(l.AddKey(20, TPoint{}, 0x11223344, 0x55667788, 2.0, imEaseIn), 1);
  l.SetTimeOffset(-7);
  l.AddKey(20, TPoint{}, kWhite, 1.0, imHold);
  EXPECT_EQ(l.Keys()[0].Time, 5);
  EXPECT_EQ(l.Keys()[1].Time, 1020);
  EXPECT_EQ(l.Keys()[2].Time, 13);
  EXPECT_EQ(l.Keys()[1].TopColor, 0x11223344u);
  EXPECT_EQ(l.Keys()[1].BottomColor, 0x55667788u);
  l.ClearKeys();
  TLetterKey state;
  EXPECT_FALSE(l.Evaluate(0, state));
}

TEST(LetterEvaluate, ShapesOfTheSegmentBetweenTwoKeys) {
  // With only two keys the outer neighbours are the keys themselves:
  // X = 50u + 150u^2 - 100u^3 for the shaped u.
  struct Case {
    std::uint8_t Mode;
    int Time, X;
  };
  const Case cases[] = {
      {imLinear, 10, 50},   {imLinear, 5, 20},   {7, 5, 20},  // unknown modes run linearly
      {imEaseIn, 10, 25},   {imEaseOut, 10, 75}, {imEaseInOut, 10, 50},
      {imEaseInOut, 5, 10}, {imHold, 19, 0},     {imHold, 20, 100},
  };
  for (const Case& c : cases) {
    TLetterObject l(nullptr);
    l.AddKey(0, TPoint{0, 7}, kWhite, 1.0, c.Mode);
    l.AddKey(20, TPoint{100, 7}, kWhite, 1.0, imHold);
    TLetterKey state;
    ASSERT_TRUE(l.Evaluate(c.Time, state));
    EXPECT_EQ(state.Pos.X, c.X) << int(c.Mode) << " at " << c.Time;
    EXPECT_EQ(state.Pos.Y, 7);
  }
}

class SplineTest : public ::testing::Test {
protected:
  // Red runs 215, 255, 255, 215 and green 56, 0, 0, 56: at the middle of the
  // middle segment the spline gives 260 and -7.
  void SetUp() override {
    const int x[] = {0, 100, 100, 0};
    const std::uint32_t red[] = {215, 255, 255, 215}, green[] = {56, 0, 0, 56};
    const double scale[] = {1.0, 2.0, 2.0, 1.0};
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t top = 0xFF640000u | green[i] << 8 | red[i];
      FLetter.AddKey(10 * i, TPoint{x[i], -3 * i}, top, SwapRedBlue(top), scale[i], imLinear);
    }
  }
  TLetterKey At(int T) {
    TLetterKey s;
    EXPECT_TRUE(FLetter.Evaluate(T, s));
    return s;
  }
  TLetterObject FLetter{nullptr};
};

TEST_F(SplineTest, MiddleSegmentOvershootsAndColoursReflect) {
  const TLetterKey s = At(15);
  EXPECT_EQ(s.Pos.X, 112);  // 112.5, to even
  EXPECT_EQ(s.Pos.Y, -4);   // -4.5, to even
  EXPECT_DOUBLE_EQ(s.Scale, 2.125);
  // red 260 -> 250, green -7 -> 7, blue and alpha unchanged
  EXPECT_EQ(s.TopColor, 0xFF6407FAu);
  EXPECT_EQ(s.BottomColor, 0xFFFA0764u);
}

TEST_F(SplineTest, EndsOfTheListUseTheKeysThemselvesAndHoldOutside) {
  // First segment: neighbours (key 0, key 0, key 1, key 2).
  EXPECT_EQ(At(5).Pos.X, 50);  // (-0 + 9 x 0 + 9 x 100 - 100) / 16
  // Last segment: neighbours (key 1, key 2, key 3, key 3).
  EXPECT_EQ(At(25).Pos.X, 50);
  for (int t : {-50, 0}) EXPECT_EQ(At(t).Pos.X, 0) << t;
  const TLetterKey late = At(31);
  EXPECT_EQ(late.Pos.X, 0);
  EXPECT_EQ(late.Pos.Y, -9);
  EXPECT_EQ(late.TopColor & 0xFF, 215u);
}

class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    TFontFixture f;
    f.FullCells = true;
    f.Advances = {5, 4, 4};
    for (int i = 0; i < 2; ++i) LoadFont(*FFonts.List().Add(), MakeFontRecord(f));
    FDest.SetSize(24, 12);
    FDest.Clear(kGrey);
  }
  // A letter 'A' resting at (10, 6) from time 0.
  void Add(int Font, std::uint32_t Top, std::uint32_t Bottom) {
    TLetterObject* l = FScript.NewLetter();
    l->SetFontIndex(Font);
    l->SetText("A");
    l->AddKey(0, TPoint{10, 6}, Top, Bottom, 1.0, imHold);
  }
  std::uint32_t At(int X, int Y) const { return FDest.GetPixel(X, Y) & 0x00FFFFFFu; }

  static constexpr std::uint32_t kGrey = 0xFF808080;
  TScopedFonts FFonts;
  TLetterScript FScript;
  TEmuSurface FDest;
};

TEST_F(RenderTest, OnlyFontZeroGetsTheShadow) {
  for (int font : {0, 1}) {
    FDest.Clear(kGrey);
    FScript.Clear();
    Add(font, kWhite, kWhite);
    FScript.Render(FDest, 3);
    // Width 5 (interleave 0): the cell 5 x 4 at x0 = 10 - round(2.5) = 8,
    // y0 = 6 - 4 div 2 = 4.
    EXPECT_EQ(At(7, 4), 0x808080u);
    EXPECT_GT(At(8, 4), 0xF0F0F0u);
    EXPECT_GT(At(12, 7), 0xF0F0F0u);
    EXPECT_EQ(At(13, 8), font == 0 ? 0u : 0x808080u) << font;
    EXPECT_EQ(At(9, 8), font == 0 ? 0u : 0x808080u) << font;
    EXPECT_EQ(At(14, 9), 0x808080u);
  }
}

TEST_F(RenderTest, TransparentLettersMissingFontsAndKeylessLettersDrawNothing) {
  Add(0, 0x00FFFFFF, 0x00FFFFFF);
  Add(5, kWhite, kWhite);
  FScript.NewLetter()->SetText("A");
  FScript.Render(FDest, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(At(x, y), 0x808080u) << x << "," << y;
  // One visible edge is enough to draw.
  Add(1, 0x00FFFFFF, 0x80FFFFFF);
  FScript.Render(FDest, 0);
  EXPECT_NE(At(8, 7), 0x808080u);
}

TEST_F(RenderTest, AddTextMakesOneLetterPerCharacterThroughTheCallback) {
  struct Call {
    int User, Start, Index;
    TPoint Pos;
    std::string Text;
    int Font;
  };
  std::vector<Call> calls;
  const TLetterEvent record = [&](std::int32_t U, std::int32_t S, std::int32_t I, const TPoint& P, TLetterObject& L) {
    calls.push_back({U, S, I, P, L.Text(), L.FontIndex()});
    EXPECT_TRUE(L.Keys().empty());
    EXPECT_EQ(L.Owner(), &FScript);
  };
  FScript.AddText("", 1, 0, 0, -1, 1.0, 5, 6, record);
  EXPECT_EQ(FScript.Count(), 0);
  FScript.AddText("BA", 1, 3, 4, -1, 2.0, 42, -8, record);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(FScript.Count(), 2);
  // B: 3 + round(4 x 2 x 0.5); pen 3 + 8 - 1 = 10; A: 10 + 5. Centre row 4 + 8 div 2.
  EXPECT_EQ(calls[0].Pos, (TPoint{7, 8}));
  EXPECT_EQ(calls[1].Pos, (TPoint{15, 8}));
  EXPECT_EQ(calls[1].Text, "A");
  EXPECT_EQ(calls[0].Text, "B");
  EXPECT_EQ(calls[1].Index, 1);
  EXPECT_EQ(calls[1].User, 42);
  EXPECT_EQ(calls[1].Start, -8);
  EXPECT_EQ(calls[1].Font, 1);
  // The layout's settings stay on the shared font.
  EXPECT_EQ(Fonts->Items(1)->Interleave(), -1);
  EXPECT_DOUBLE_EQ(Fonts->Items(1)->Scale(), 2.0);
  // An unknown font lays nothing out.
  FScript.AddText("AB", 9, 0, 0, -1, 1.0, 0, 0, record);
  EXPECT_EQ(FScript.Count(), 2);
}

}  // namespace
