/*
 * Builds the font records, loads each back through the fixture's stream loader and checks glyph
 * range, cell layout, advances and ink; a font path that cannot be opened must throw.
 */
#include <gtest/gtest.h>

#include "FontFixture.h"
#include "FontRecords.h"

namespace {

// Counts the cell's pixels with nonzero alpha, whatever their colour. Cells run row by row: with
// 10 columns, glyph 23 is column 3 of row 2.
int CellInk(const TEmuFont& Font, int Glyph) {
  const TEmuSurface& sheet = Font.Image();
  const int cw = sheet.PatternWidth(), ch = sheet.PatternHeight(), cols = sheet.Width() / cw;
  int ink = 0;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) ink += (sheet.GetPixel((Glyph % cols) * cw + x, (Glyph / cols) * ch + y) >> 24) != 0;
  return ink;
}

TEST(FontRecords, ThreeSheetsOfPrintableAsciiAtTheirLayoutSizes) {
  const auto records = BuildFontRecords();
  // Fatal on mismatch, because i also indexes the three heights below.
  ASSERT_EQ(records.size(), 3u);
  // Cell heights the layout was measured with: title 16, dates 13, scroller 14.
  const int heights[] = {16, 13, 14};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].first);
    TEmuFont font;
    LoadFont(font, records[i].second);
    EXPECT_EQ(font.FirstLetter(), 32);
    // Fatal too: the loop below indexes glyphs 0 to 94, codes 32 to 126.
    ASSERT_EQ(font.GlyphCount(), 95);
    EXPECT_EQ(font.Image().PatternHeight(), heights[i]);
    EXPECT_EQ(font.Image().Width() / font.Image().PatternWidth(), fonts::kSheetColumns);
    EXPECT_EQ(CellInk(font, 0), 0);  // the blank
    for (int g = 0; g < 95; ++g) {
      EXPECT_GT(font.Glyphs()[static_cast<std::size_t>(g)].Advance, 0) << g;
      EXPECT_LE(font.Glyphs()[static_cast<std::size_t>(g)].Advance, font.Image().PatternWidth() + 2) << g;
      if (g > 0) {
        EXPECT_GT(CellInk(font, g), 0) << char(32 + g);
      }
    }
    // Bold narrow and wide letters differ as in any proportional face.
    EXPECT_LT(font.Glyphs()['i' - 32].Advance, font.Glyphs()['M' - 32].Advance);
  }
  // A second build must match in names and bytes, so output cannot vary between calls.
  EXPECT_EQ(BuildFontRecords(), records);
}

TEST(FontRecords, UnreadableFontThrows) {
  EXPECT_THROW(fonts::BuildFontRecord({"x", "/nonexistent/font.ttf", 12}), std::runtime_error);
}

}  // namespace
