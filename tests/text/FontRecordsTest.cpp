#include <gtest/gtest.h>

#include "FontRecords.h"
#include "support/FontFixture.h"

namespace {

int CellInk(const TEmuFont& Font, int Glyph) {
  const TEmuSurface& Sheet = Font.Image();
  const int Cw = Sheet.PatternWidth(), Ch = Sheet.PatternHeight(), Cols = Sheet.Width() / Cw;
  int Ink = 0;
  for (int Y = 0; Y < Ch; ++Y)
    for (int X = 0; X < Cw; ++X) Ink += (Sheet.GetPixel((Glyph % Cols) * Cw + X, (Glyph / Cols) * Ch + Y) >> 24) != 0;
  return Ink;
}

TEST(FontRecords, ThreeSheetsOfPrintableAsciiAtTheirLayoutSizes) {
  const auto Records = BuildFontRecords();
  ASSERT_EQ(Records.size(), 3u);
  // Cell heights the layout was measured with: title 16, dates 13, scroller 14.
  const int Heights[] = {16, 13, 14};
  for (std::size_t I = 0; I < Records.size(); ++I) {
    SCOPED_TRACE(Records[I].first);
    TEmuFont Font;
    LoadFont(Font, Records[I].second);
    EXPECT_EQ(Font.FirstLetter(), 32);
    ASSERT_EQ(Font.GlyphCount(), 95);
    EXPECT_EQ(Font.Image().PatternHeight(), Heights[I]);
    EXPECT_EQ(Font.Image().Width() / Font.Image().PatternWidth(), fonts::kSheetColumns);
    EXPECT_EQ(CellInk(Font, 0), 0);  // the blank
    for (int G = 0; G < 95; ++G) {
      EXPECT_GT(Font.Glyphs()[static_cast<std::size_t>(G)].Advance, 0) << G;
      EXPECT_LE(Font.Glyphs()[static_cast<std::size_t>(G)].Advance, Font.Image().PatternWidth() + 2) << G;
      if (G > 0) {
        EXPECT_GT(CellInk(Font, G), 0) << char(32 + G);
      }
    }
    // Bold narrow and wide letters differ as in any proportional face.
    EXPECT_LT(Font.Glyphs()['i' - 32].Advance, Font.Glyphs()['M' - 32].Advance);
  }
  EXPECT_EQ(BuildFontRecords(), Records);
}

TEST(FontRecords, UnreadableFontThrows) {
  EXPECT_THROW(fonts::BuildFontRecord({"x", "/nonexistent/font.ttf", 12}), std::runtime_error);
}

}  // namespace
