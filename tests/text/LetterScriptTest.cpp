#include <gtest/gtest.h>

#include <vector>

#include "support/FontFixture.h"
#include "text/LetterScript.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

int IndexOf(const TLetterObject& L, const TLetterKey* K) { return K ? static_cast<int>(K - L.Keys().data()) : -1; }

TEST(LetterKeys, FindersScanInAddedOrderAndFallBackToTheNearestKey) {
  TLetterObject L(nullptr);
  EXPECT_EQ(L.FindKeyBefore(0), nullptr);
  EXPECT_EQ(L.FindKeyAfter(0), nullptr);
  for (int T : {30, 10, 20, 10}) L.AddKey(T, TPoint{T, 0}, kWhite, 1.0, imLinear);
  struct Case {
    int Time, Before, After;
  };
  const Case Cases[] = {
      {15, 1, 2},  // between 10 and 20
      {10, 1, 2},  // equal time: the first added of the two tens
      {5, 1, 1},   // before every key: the nearest, the first ten
      {30, 0, 0},  // the last key: nothing after, the nearest is itself
      {99, 0, 0}, {25, 2, 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(IndexOf(L, L.FindKeyBefore(C.Time)), C.Before) << C.Time;
    EXPECT_EQ(IndexOf(L, L.FindKeyAfter(C.Time)), C.After) << C.Time;
  }
}

TEST(LetterKeys, TimeOffsetAppliesWhenAKeyIsAdded) {
  TLetterObject L(nullptr);
  EXPECT_EQ(L.AddKey(5, TPoint{}, kWhite, 1.0, imHold), 0);
  L.SetTimeOffset(1000);
  EXPECT_EQ(L.AddKey(20, TPoint{}, 0x11223344, 0x55667788, 2.0, imEaseIn), 1);
  L.SetTimeOffset(-7);
  L.AddKey(20, TPoint{}, kWhite, 1.0, imHold);
  EXPECT_EQ(L.Keys()[0].Time, 5);
  EXPECT_EQ(L.Keys()[1].Time, 1020);
  EXPECT_EQ(L.Keys()[2].Time, 13);
  EXPECT_EQ(L.Keys()[1].TopColor, 0x11223344u);
  EXPECT_EQ(L.Keys()[1].BottomColor, 0x55667788u);
  L.ClearKeys();
  TLetterKey State;
  EXPECT_FALSE(L.Evaluate(0, State));
}

TEST(LetterEvaluate, ShapesOfTheSegmentBetweenTwoKeys) {
  // With only two keys the outer neighbours are the keys themselves:
  // X = 50u + 150u^2 - 100u^3 for the shaped u.
  struct Case {
    std::uint8_t Mode;
    int Time, X;
  };
  const Case Cases[] = {
      {imLinear, 10, 50},   {imLinear, 5, 20},   {7, 5, 20},  // unknown modes run linearly
      {imEaseIn, 10, 25},   {imEaseOut, 10, 75}, {imEaseInOut, 10, 50},
      {imEaseInOut, 5, 10}, {imHold, 19, 0},     {imHold, 20, 100},
  };
  for (const Case& C : Cases) {
    TLetterObject L(nullptr);
    L.AddKey(0, TPoint{0, 7}, kWhite, 1.0, C.Mode);
    L.AddKey(20, TPoint{100, 7}, kWhite, 1.0, imHold);
    TLetterKey State;
    ASSERT_TRUE(L.Evaluate(C.Time, State));
    EXPECT_EQ(State.Pos.X, C.X) << int(C.Mode) << " at " << C.Time;
    EXPECT_EQ(State.Pos.Y, 7);
  }
}

class SplineTest : public ::testing::Test {
protected:
  // Red runs 215, 255, 255, 215 and green 56, 0, 0, 56: at the middle of the
  // middle segment the spline gives 260 and -7.
  void SetUp() override {
    const int X[] = {0, 100, 100, 0};
    const std::uint32_t Red[] = {215, 255, 255, 215}, Green[] = {56, 0, 0, 56};
    const double Scale[] = {1.0, 2.0, 2.0, 1.0};
    for (int I = 0; I < 4; ++I) {
      const std::uint32_t Top = 0xFF640000u | Green[I] << 8 | Red[I];
      FLetter.AddKey(10 * I, TPoint{X[I], -3 * I}, Top, SwapRedBlue(Top), Scale[I], imLinear);
    }
  }
  TLetterKey At(int T) {
    TLetterKey S;
    EXPECT_TRUE(FLetter.Evaluate(T, S));
    return S;
  }
  TLetterObject FLetter{nullptr};
};

TEST_F(SplineTest, MiddleSegmentOvershootsAndColoursReflect) {
  const TLetterKey S = At(15);
  EXPECT_EQ(S.Pos.X, 112);  // 112.5, to even
  EXPECT_EQ(S.Pos.Y, -4);   // -4.5, to even
  EXPECT_DOUBLE_EQ(S.Scale, 2.125);
  // red 260 -> 250, green -7 -> 7, blue and alpha unchanged
  EXPECT_EQ(S.TopColor, 0xFF6407FAu);
  EXPECT_EQ(S.BottomColor, 0xFFFA0764u);
}

TEST_F(SplineTest, EndsOfTheListUseTheKeysThemselvesAndHoldOutside) {
  // First segment: neighbours (key 0, key 0, key 1, key 2).
  EXPECT_EQ(At(5).Pos.X, 50);  // (-0 + 9 x 0 + 9 x 100 - 100) / 16
  // Last segment: neighbours (key 1, key 2, key 3, key 3).
  EXPECT_EQ(At(25).Pos.X, 50);
  for (int T : {-50, 0}) EXPECT_EQ(At(T).Pos.X, 0) << T;
  const TLetterKey Late = At(31);
  EXPECT_EQ(Late.Pos.X, 0);
  EXPECT_EQ(Late.Pos.Y, -9);
  EXPECT_EQ(Late.TopColor & 0xFF, 215u);
}

class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    TFontFixture F;
    F.FullCells = true;
    F.Advances = {5, 4, 4};
    for (int I = 0; I < 2; ++I) LoadFont(*FFonts.List().Add(), MakeFontRecord(F));
    FDest.SetSize(24, 12);
    FDest.Clear(kGrey);
  }
  // A letter 'A' resting at (10, 6) from time 0.
  void Add(int Font, std::uint32_t Top, std::uint32_t Bottom) {
    TLetterObject* L = FScript.NewLetter();
    L->SetFontIndex(Font);
    L->SetText("A");
    L->AddKey(0, TPoint{10, 6}, Top, Bottom, 1.0, imHold);
  }
  std::uint32_t At(int X, int Y) const { return FDest.GetPixel(X, Y) & 0x00FFFFFFu; }

  static constexpr std::uint32_t kGrey = 0xFF808080;
  TScopedFonts FFonts;
  TLetterScript FScript;
  TEmuSurface FDest;
};

TEST_F(RenderTest, OnlyFontZeroGetsTheShadow) {
  for (int Font : {0, 1}) {
    FDest.Clear(kGrey);
    FScript.Clear();
    Add(Font, kWhite, kWhite);
    FScript.Render(FDest, 3);
    // Width 5 (interleave 0): the cell 5 x 4 at x0 = 10 - round(2.5) = 8,
    // y0 = 6 - 4 div 2 = 4.
    EXPECT_EQ(At(7, 4), 0x808080u);
    EXPECT_GT(At(8, 4), 0xF0F0F0u);
    EXPECT_GT(At(12, 7), 0xF0F0F0u);
    EXPECT_EQ(At(13, 8), Font == 0 ? 0u : 0x808080u) << Font;
    EXPECT_EQ(At(9, 8), Font == 0 ? 0u : 0x808080u) << Font;
    EXPECT_EQ(At(14, 9), 0x808080u);
  }
}

TEST_F(RenderTest, TransparentLettersMissingFontsAndKeylessLettersDrawNothing) {
  Add(0, 0x00FFFFFF, 0x00FFFFFF);
  Add(5, kWhite, kWhite);
  FScript.NewLetter()->SetText("A");
  FScript.Render(FDest, 0);
  for (int Y = 0; Y < 12; ++Y)
    for (int X = 0; X < 24; ++X) ASSERT_EQ(At(X, Y), 0x808080u) << X << "," << Y;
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
  std::vector<Call> Calls;
  const TLetterEvent Record = [&](std::int32_t U, std::int32_t S, std::int32_t I, const TPoint& P, TLetterObject& L) {
    Calls.push_back({U, S, I, P, L.Text(), L.FontIndex()});
    EXPECT_TRUE(L.Keys().empty());
    EXPECT_EQ(L.Owner(), &FScript);
  };
  FScript.AddText("", 1, 0, 0, -1, 1.0, 5, 6, Record);
  EXPECT_EQ(FScript.Count(), 0);
  FScript.AddText("BA", 1, 3, 4, -1, 2.0, 42, -8, Record);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(FScript.Count(), 2);
  // B: 3 + round(4 x 2 x 0.5); pen 3 + 8 - 1 = 10; A: 10 + 5. Centre row 4 + 8 div 2.
  EXPECT_EQ(Calls[0].Pos, (TPoint{7, 8}));
  EXPECT_EQ(Calls[1].Pos, (TPoint{15, 8}));
  EXPECT_EQ(Calls[1].Text, "A");
  EXPECT_EQ(Calls[0].Text, "B");
  EXPECT_EQ(Calls[1].Index, 1);
  EXPECT_EQ(Calls[1].User, 42);
  EXPECT_EQ(Calls[1].Start, -8);
  EXPECT_EQ(Calls[1].Font, 1);
  // The layout's settings stay on the shared font.
  EXPECT_EQ(Fonts->Items(1)->Interleave(), -1);
  EXPECT_DOUBLE_EQ(Fonts->Items(1)->Scale(), 2.0);
  // An unknown font lays nothing out.
  FScript.AddText("AB", 9, 0, 0, -1, 1.0, 0, 0, Record);
  EXPECT_EQ(FScript.Count(), 2);
}

}  // namespace
