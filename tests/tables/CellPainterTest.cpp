#include "common/CellPainter.h"

#include <gtest/gtest.h>

#include "common/Psf.h"

namespace {

TEST(CellPainter, GlyphInkInForegroundRestInBackground) {
  // A 2 x 3 font whose glyph 0x41 has ink at its top right pixel only.
  TCellFont font;
  font.Width = 2;
  font.Height = 3;
  font.Ink.assign(kCellGlyphs * 6, 0);
  font.Ink[0x41 * 6 + 1] = 1;
  std::vector<TCharInfo> cells(kConsoleCells, TCharInfo{0x20, 0x00});
  // The upper byte of the character field is not part of the glyph.
  cells[kConsoleCells - 1] = TCharInfo{0xAB41, 0x1C};
  cells[1] = TCharInfo{0x41, 0x70};
  constexpr int kScale = 2;
  const int width = kConsoleWidth * 2 * kScale, height = kConsoleHeight * 3 * kScale;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0x12345678);
  PaintCells(font, cells.data(), kScale, pixels.data(), width);

  auto at = [&](int X, int Y) { return pixels[static_cast<std::size_t>(Y) * width + X]; };
  const int left = 79 * 4, top = 49 * 6;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool ink = x >= 2 && y < 2;
      // Foreground light red (12) in the low nibble, background blue (1).
      EXPECT_EQ(at(left + x, top + y), ink ? 0xFFFF0000u : 0xFF000080u) << x << "," << y;
    }
  // Ink of cell 1 in black on light grey; cell 0 a blank on black.
  EXPECT_EQ(at(4 + 2, 0), 0xFF000000u);
  EXPECT_EQ(at(4, 0), 0xFFC0C0C0u);
  EXPECT_EQ(at(3, 5), 0xFF000000u);
}

TEST(CellPainter, SquareFontShowsCodePage437) {
  TCellFont square;
  std::string error;
  ASSERT_TRUE(LoadSquareCellFont(square, error)) << error;
  EXPECT_EQ(square.Width, 8);
  EXPECT_EQ(square.Height, 8);
  TPsfFont cp865, latin;
  ASSERT_TRUE(LoadPsf("/usr/share/consolefonts/cp865-8x8.psf.gz", cp865, error)) << error;
  ASSERT_TRUE(LoadPsf("/usr/share/consolefonts/lat1-08.psf.gz", latin, error)) << error;
  auto same = [&](int Code, const TPsfFont& Font, int Glyph) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (square.IsInk(Code, x, y) != Font.Pixel(Glyph, x, y)) return false;
    return true;
  };
  // Cent, yen and the right guillemet where code page 865 has o and O with
  // a stroke and the currency sign.
  const std::pair<int, char32_t> patched[] = {{0x9B, U'\u00A2'}, {0x9D, U'\u00A5'}, {0xAF, U'\u00BB'}};
  for (const auto& [code, codePoint] : patched) {
    EXPECT_TRUE(same(code, latin, latin.FindGlyph(codePoint))) << code;
    EXPECT_FALSE(same(code, cp865, code)) << code;
  }
  EXPECT_TRUE(same(0xDC, cp865, 0xDC));
  EXPECT_TRUE(same('A', cp865, 'A'));
}

}  // namespace
