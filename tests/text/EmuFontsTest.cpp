#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "FontFixture.h"
#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "text/ClassesEx.h"

namespace {

TEST(EmuFont, LoadReadsHeaderGlyphsAndSheet) {
  TFontFixture f;
  f.First = 0x141;  // only the low byte counts
  TEmuFont font;
  LoadFont(font, MakeFontRecord(f));
  EXPECT_EQ(font.FirstLetter(), 0x41);
  EXPECT_EQ(font.Reserved(), 77);
  EXPECT_EQ(font.GlyphCount(), 3);
  ASSERT_EQ(font.Glyphs().size(), 3u);
  EXPECT_EQ(font.Glyphs()[1].Advance, 5);
  EXPECT_EQ(font.Glyphs()[2].Extra, 102);
  EXPECT_EQ(font.Image().PatternWidth(), 5);
  EXPECT_EQ(font.Image().PatternHeight(), 4);
  EXPECT_EQ(font.Image().Width(), 15);
  // Alpha-only texels are white.
  EXPECT_EQ(font.Image().GetPixel(6, 3), 0xFFFFFFFFu);
  EXPECT_EQ(font.Image().GetPixel(7, 3) & 0xFF000000u, 0u);
}

TEST(EmuFont, ShortOrImpossibleRecordsFail) {
  const TBytes good = MakeFontRecord({});
  struct Case {
    const char* Name;
    TBytes Bytes;
  };
  TBytes hugeCount = good;
  hugeCount[12] = 0xFF, hugeCount[13] = 0xFF, hugeCount[14] = 0xFF, hugeCount[15] = 0x7F;
  TBytes negativeCount = good;
  negativeCount[15] = 0x80;
  TFontFixture wide;
  wide.Advances = {3, FontLayout::kMaxPixels + 1, 4};
  TFontFixture hugeCell;
  hugeCell.CellWidth = FontLayout::kMaxPixels + 1;
  hugeCell.CellHeight = 1;
  hugeCell.Advances = {3};
  const Case cases[] = {
      {"an absurd advance", MakeFontRecord(wide)},
      {"an absurd cell", MakeFontRecord(hugeCell)},
      {"in the header", TBytes(good.begin(), good.begin() + 10)},
      {"in the glyph table", TBytes(good.begin(), good.begin() + 30)},
      {"in the sheet header", TBytes(good.begin(), good.begin() + 16 + 24 + 20)},
      {"huge glyph count", hugeCount},
      {"negative glyph count", negativeCount},
  };
  for (const Case& c : cases) {
    TEmuFont font;
    TMemoryStreamEx s;
    s.Write(c.Bytes.data(), c.Bytes.size());
    s.Rewind();
    EXPECT_FALSE(font.LoadFromStream(s)) << c.Name;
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
  TFontFixture second;
  second.Advances = {9, 8};
  TKXDataWriter w;
  w.Add("z.font", 3, 0.0, MakeFontRecord({}));
  w.Add("table", 2, 0.0, TBytes(64, 1));
  w.Add("a.font", 3, 0.0, MakeFontRecord(second));
  Write(w);
  TEmuFonts fonts;
  ASSERT_TRUE(fonts.LoadFromArchive(FArchive));
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.Items(0)->GlyphCount(), 3);
  EXPECT_EQ(fonts.Items(1)->GlyphCount(), 2);
  EXPECT_EQ(fonts.Items(-1), nullptr);
  EXPECT_EQ(fonts.Items(2), nullptr);
  fonts.Clear();
  EXPECT_EQ(fonts.Count(), 0);
}

TEST_F(FontArchiveTest, MissingMistypedAndShortRecordsFail) {
  const TBytes good = MakeFontRecord({});
  TKXDataWriter w;
  w.Add("good.font", 3, 0.0, good);
  w.Add("table", 2, 0.0, good);
  w.Add("short.font", 3, 0.0, TBytes(good.begin(), good.begin() + 20));
  Write(w);
  TEmuFont font;
  EXPECT_TRUE(font.LoadFromArchive("GOOD.font", FArchive));
  for (const char* key : {"missing.font", "table", "short.font"}) {
    TEmuFont other;
    EXPECT_FALSE(other.LoadFromArchive(key, FArchive)) << key;
  }
  // Loading all stops at the short record, which stays in the list.
  TEmuFonts fonts;
  EXPECT_FALSE(fonts.LoadFromArchive(FArchive));
  EXPECT_EQ(fonts.Count(), 2);
}

TEST_F(FontArchiveTest, NoArchiveNoFonts) {
  FArchive.SetFileName(FFile.string());
  FArchive.OpenMode = opReadOnly;
  TEmuFonts fonts;
  EXPECT_FALSE(fonts.LoadFromArchive(FArchive));
  TEmuFont font;
  EXPECT_FALSE(font.LoadFromArchive("good.font", FArchive));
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
  const Case cases[] = {
      {"", 1.0, -1, {0, 4}},          {"AB", 1.0, -1, {3 + 5 - 2, 4}}, {"A D", 1.0, 0, {3 + 2 + 2, 4}},
      {"CA", 1.0, 2, {4 + 3 + 4, 4}}, {"AB", 2.5, 0, {8 + 12, 10}},  // 7.5 -> 8, 12.5 -> 12
      {"@", 2.0, -1, {3 - 1, 8}},                                    // 3.0
      {"@", 3.0, 0, {4, 12}},                                        // 4.5 -> 4
  };
  for (const Case& c : cases) {
    FFont.SetScale(c.Scale);
    FFont.SetInterleave(c.Interleave);
    EXPECT_EQ(FFont.TextExtent(c.Text), c.Extent) << c.Text << " at " << c.Scale;
    EXPECT_EQ(FFont.TextWidth(c.Text), c.Extent.X);
    EXPECT_EQ(FFont.TextHeight(c.Text), c.Extent.Y);
  }
  FFont.SetScale(2.5);
  EXPECT_EQ(FFont.CellWidth(), 12);
}

TEST_F(MetricsTest, PointsCentreGlyphsAndPlaceBlanksAfterTheirAdvance) {
  FFont.SetInterleave(-1);
  TPointList points;
  points.Add(TPoint{1, 1});  // cleared first
  FFont.TextPoints("A B?", 10, 20, points);
  ASSERT_EQ(points.Count(), 4);
  // A: 10 + round(1.5); pen 12. Blank: pen 14, point 13; pen 13.
  // B: 13 + round(2.5); pen 17. '?' (past 'C'): pen 19, point 18.
  const TPoint expected[] = {{12, 22}, {13, 22}, {15, 22}, {18, 22}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(points.GetPoint(i), expected[i]) << i;
}

TEST_F(MetricsTest, TextOutDrawsCellsAtThePenWithATopToBottomGradient) {
  TEmuSurface dest;
  dest.SetSize(20, 8);
  dest.Clear(0xFF000000);
  FFont.SetInterleave(1);
  const std::uint32_t red = 0xFF0000FF, blue = 0xFFFF0000;
  FFont.TextOut(dest, "A B", 2, 3, red, blue);
  // A's ink is column 0 of its cell; the blank moves the pen 2 + 1; B's ink
  // is column 1 of its cell at pen 2 + 4 + 3 = 9.
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 8; ++y) {
      const std::uint32_t p = dest.GetPixel(x, y) & 0x00FFFFFFu;
      const bool ink = (x == 2 || x == 10) && y >= 3 && y < 7;
      if (!ink) {
        EXPECT_EQ(p, 0u) << x << "," << y;
        continue;
      }
      const std::uint32_t r = (p >> 16) & 0xFF, b = p & 0xFF;
      EXPECT_EQ(p & 0x00FF00u, 0u);
      const bool shade = y == 3 ? r > 240 && b == 0 : y == 6 ? b > 240 && r == 0 : r > 0 && b > 0;
      EXPECT_TRUE(shade) << x << "," << y;
    }
  // An empty text draws nothing.
  TEmuSurface blank;
  blank.SetSize(4, 4);
  FFont.TextOut(blank, "", 0, 0, red, red);
  EXPECT_EQ(blank.GetPixel(0, 0), 0u);
}

}  // namespace
