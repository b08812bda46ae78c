#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "support/FontFixture.h"
#include "text/ClassesEx.h"

namespace {

TEST(EmuFont, LoadReadsHeaderGlyphsAndSheet) {
  TFontFixture F;
  F.First = 0x141;  // only the low byte counts
  TEmuFont Font;
  LoadFont(Font, MakeFontRecord(F));
  EXPECT_EQ(Font.FirstLetter(), 0x41);
  EXPECT_EQ(Font.Reserved(), 77);
  EXPECT_EQ(Font.GlyphCount(), 3);
  ASSERT_EQ(Font.Glyphs().size(), 3u);
  EXPECT_EQ(Font.Glyphs()[1].Advance, 5);
  EXPECT_EQ(Font.Glyphs()[2].Extra, 102);
  EXPECT_EQ(Font.Image().PatternWidth(), 5);
  EXPECT_EQ(Font.Image().PatternHeight(), 4);
  EXPECT_EQ(Font.Image().Width(), 15);
  // Alpha-only texels are white.
  EXPECT_EQ(Font.Image().GetPixel(6, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Font.Image().GetPixel(7, 3) & 0xFF000000u, 0u);
}

TEST(EmuFont, ShortOrImpossibleRecordsFail) {
  const TBytes Good = MakeFontRecord({});
  struct Case {
    const char* Name;
    TBytes Bytes;
  };
  TBytes HugeCount = Good;
  HugeCount[12] = 0xFF, HugeCount[13] = 0xFF, HugeCount[14] = 0xFF, HugeCount[15] = 0x7F;
  TBytes NegativeCount = Good;
  NegativeCount[15] = 0x80;
  TFontFixture Wide;
  Wide.Advances = {3, FontLayout::kMaxPixels + 1, 4};
  TFontFixture HugeCell;
  HugeCell.CellWidth = FontLayout::kMaxPixels + 1;
  HugeCell.CellHeight = 1;
  HugeCell.Advances = {3};
  const Case Cases[] = {
      {"an absurd advance", MakeFontRecord(Wide)},
      {"an absurd cell", MakeFontRecord(HugeCell)},
      {"in the header", TBytes(Good.begin(), Good.begin() + 10)},
      {"in the glyph table", TBytes(Good.begin(), Good.begin() + 30)},
      {"in the sheet header", TBytes(Good.begin(), Good.begin() + 16 + 24 + 20)},
      {"huge glyph count", HugeCount},
      {"negative glyph count", NegativeCount},
  };
  for (const Case& C : Cases) {
    TEmuFont Font;
    TMemoryStreamEx S;
    S.Write(C.Bytes.data(), C.Bytes.size());
    S.Rewind();
    EXPECT_FALSE(Font.LoadFromStream(S)) << C.Name;
  }
}

class FontArchiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFile = std::filesystem::temp_directory_path() / ("q9-fonts-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove(FFile); }

  void Write(const TKXDataWriter& Writer) {
    ASSERT_TRUE(Writer.SaveToFile(FFile.string()));
    FArchive.SetFileName(FFile.string());
    FArchive.OpenMode = opReadOnly;
  }

  std::filesystem::path FFile;
  TKXDb FArchive;
};

TEST_F(FontArchiveTest, FontsFollowTheArchiveOrderOfTypeThreeRecords) {
  TFontFixture Second;
  Second.Advances = {9, 8};
  TKXDataWriter W;
  W.Add("z.font", 3, 0.0, MakeFontRecord({}));
  W.Add("table", 2, 0.0, TBytes(64, 1));
  W.Add("a.font", 3, 0.0, MakeFontRecord(Second));
  Write(W);
  TEmuFonts Fonts;
  ASSERT_TRUE(Fonts.LoadFromArchive(FArchive));
  ASSERT_EQ(Fonts.Count(), 2);
  EXPECT_EQ(Fonts.Items(0)->GlyphCount(), 3);
  EXPECT_EQ(Fonts.Items(1)->GlyphCount(), 2);
  EXPECT_EQ(Fonts.Items(-1), nullptr);
  EXPECT_EQ(Fonts.Items(2), nullptr);
  Fonts.Clear();
  EXPECT_EQ(Fonts.Count(), 0);
}

TEST_F(FontArchiveTest, MissingMistypedAndShortRecordsFail) {
  const TBytes Good = MakeFontRecord({});
  TKXDataWriter W;
  W.Add("good.font", 3, 0.0, Good);
  W.Add("table", 2, 0.0, Good);
  W.Add("short.font", 3, 0.0, TBytes(Good.begin(), Good.begin() + 20));
  Write(W);
  TEmuFont Font;
  EXPECT_TRUE(Font.LoadFromArchive("GOOD.font", FArchive));
  for (const char* Key : {"missing.font", "table", "short.font"}) {
    TEmuFont Other;
    EXPECT_FALSE(Other.LoadFromArchive(Key, FArchive)) << Key;
  }
  // Loading all stops at the short record, which stays in the list.
  TEmuFonts Fonts;
  EXPECT_FALSE(Fonts.LoadFromArchive(FArchive));
  EXPECT_EQ(Fonts.Count(), 2);
}

TEST_F(FontArchiveTest, NoArchiveNoFonts) {
  FArchive.SetFileName(FFile.string());
  FArchive.OpenMode = opReadOnly;
  TEmuFonts Fonts;
  EXPECT_FALSE(Fonts.LoadFromArchive(FArchive));
  TEmuFont Font;
  EXPECT_FALSE(Font.LoadFromArchive("good.font", FArchive));
}

class MetricsTest : public ::testing::Test {
protected:
  void SetUp() override { LoadFont(FFont, MakeFontRecord({})); }
  TEmuFont FFont;  // 'A' 3, 'B' 5, 'C' 4; cell 5 x 4
};

TEST_F(MetricsTest, ExtentSumsAdvancesAndInterleaveOfEveryCharacter) {
  struct Case {
    const char* Text;
    double Scale;
    int Interleave;
    TPoint Extent;
  };
  // Blanks (below 'A', or past 'C') advance round(5 x 0.3 x Scale); ties go to even.
  const Case Cases[] = {
      {"", 1.0, -1, {0, 4}},          {"AB", 1.0, -1, {3 + 5 - 2, 4}}, {"A D", 1.0, 0, {3 + 2 + 2, 4}},
      {"CA", 1.0, 2, {4 + 3 + 4, 4}}, {"AB", 2.5, 0, {8 + 12, 10}},  // 7.5 -> 8, 12.5 -> 12
      {"@", 2.0, -1, {3 - 1, 8}},                                    // 3.0
      {"@", 3.0, 0, {4, 12}},                                        // 4.5 -> 4
  };
  for (const Case& C : Cases) {
    FFont.SetScale(C.Scale);
    FFont.SetInterleave(C.Interleave);
    EXPECT_EQ(FFont.TextExtent(C.Text), C.Extent) << C.Text << " at " << C.Scale;
    EXPECT_EQ(FFont.TextWidth(C.Text), C.Extent.X);
    EXPECT_EQ(FFont.TextHeight(C.Text), C.Extent.Y);
  }
  FFont.SetScale(2.5);
  EXPECT_EQ(FFont.CellWidth(), 12);
}

TEST_F(MetricsTest, PointsCentreGlyphsAndPlaceBlanksAfterTheirAdvance) {
  FFont.SetInterleave(-1);
  TPointList Points;
  Points.Add(TPoint{1, 1});  // cleared first
  FFont.TextPoints("A B?", 10, 20, Points);
  ASSERT_EQ(Points.Count(), 4);
  // A: 10 + round(1.5); pen 12. Blank: pen 14, point 13; pen 13.
  // B: 13 + round(2.5); pen 17. '?' (past 'C'): pen 19, point 18.
  const TPoint Expected[] = {{12, 22}, {13, 22}, {15, 22}, {18, 22}};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Points.GetPoint(I), Expected[I]) << I;
}

TEST_F(MetricsTest, TextOutDrawsCellsAtThePenWithATopToBottomGradient) {
  TEmuSurface Dest;
  Dest.SetSize(20, 8);
  Dest.Clear(0xFF000000);
  FFont.SetInterleave(1);
  const std::uint32_t Red = 0xFF0000FF, Blue = 0xFFFF0000;
  FFont.TextOut(Dest, "A B", 2, 3, Red, Blue);
  // A's ink is column 0 of its cell; the blank moves the pen 2 + 1; B's ink
  // is column 1 of its cell at pen 2 + 4 + 3 = 9.
  for (int X = 0; X < 20; ++X)
    for (int Y = 0; Y < 8; ++Y) {
      const std::uint32_t P = Dest.GetPixel(X, Y) & 0x00FFFFFFu;
      const bool Ink = (X == 2 || X == 10) && Y >= 3 && Y < 7;
      if (!Ink) {
        EXPECT_EQ(P, 0u) << X << "," << Y;
        continue;
      }
      const std::uint32_t R = (P >> 16) & 0xFF, B = P & 0xFF;
      EXPECT_EQ(P & 0x00FF00u, 0u);
      const bool Shade = Y == 3 ? R > 240 && B == 0 : Y == 6 ? B > 240 && R == 0 : R > 0 && B > 0;
      EXPECT_TRUE(Shade) << X << "," << Y;
    }
  // An empty text draws nothing.
  TEmuSurface Blank;
  Blank.SetSize(4, 4);
  FFont.TextOut(Blank, "", 0, 0, Red, Red);
  EXPECT_EQ(Blank.GetPixel(0, 0), 0u);
}

}  // namespace
