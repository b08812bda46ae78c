#include "common/CellPainter.h"

#include <gtest/gtest.h>

#include "common/Psf.h"

namespace {

TEST(CellPainter, GlyphInkInForegroundRestInBackground) {
  // A 2 x 3 font whose glyph 0x41 has ink at its top right pixel only.
  TCellFont Font;
  Font.Width = 2;
  Font.Height = 3;
  Font.Ink.assign(kCellGlyphs * 6, 0);
  Font.Ink[0x41 * 6 + 1] = 1;
  std::vector<TCharInfo> Cells(kConsoleCells, TCharInfo{0x20, 0x00});
  // The upper byte of the character field is not part of the glyph.
  Cells[kConsoleCells - 1] = TCharInfo{0xAB41, 0x1C};
  Cells[1] = TCharInfo{0x41, 0x70};
  constexpr int kScale = 2;
  const int Width = kConsoleWidth * 2 * kScale, Height = kConsoleHeight * 3 * kScale;
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(Width) * Height, 0x12345678);
  PaintCells(Font, Cells.data(), kScale, Pixels.data(), Width);

  auto At = [&](int X, int Y) { return Pixels[static_cast<std::size_t>(Y) * Width + X]; };
  const int Left = 79 * 4, Top = 49 * 6;
  for (int Y = 0; Y < 6; ++Y)
    for (int X = 0; X < 4; ++X) {
      const bool Ink = X >= 2 && Y < 2;
      // Foreground light red (12) in the low nibble, background blue (1).
      EXPECT_EQ(At(Left + X, Top + Y), Ink ? 0xFFFF0000u : 0xFF000080u) << X << "," << Y;
    }
  // Ink of cell 1 in black on light grey; cell 0 a blank on black.
  EXPECT_EQ(At(4 + 2, 0), 0xFF000000u);
  EXPECT_EQ(At(4, 0), 0xFFC0C0C0u);
  EXPECT_EQ(At(3, 5), 0xFF000000u);
}

TEST(CellPainter, SquareFontShowsCodePage437) {
  TCellFont Square;
  std::string Error;
  ASSERT_TRUE(LoadSquareCellFont(Square, Error)) << Error;
  EXPECT_EQ(Square.Width, 8);
  EXPECT_EQ(Square.Height, 8);
  TPsfFont Cp865, Latin;
  ASSERT_TRUE(LoadPsf("/usr/share/consolefonts/cp865-8x8.psf.gz", Cp865, Error)) << Error;
  ASSERT_TRUE(LoadPsf("/usr/share/consolefonts/lat1-08.psf.gz", Latin, Error)) << Error;
  auto Same = [&](int Code, const TPsfFont& Font, int Glyph) {
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 8; ++X)
        if (Square.IsInk(Code, X, Y) != Font.Pixel(Glyph, X, Y)) return false;
    return true;
  };
  // Cent, yen and the right guillemet where code page 865 has o and O with
  // a stroke and the currency sign.
  const std::pair<int, char32_t> Patched[] = {{0x9B, U'\u00A2'}, {0x9D, U'\u00A5'}, {0xAF, U'\u00BB'}};
  for (const auto& [Code, CodePoint] : Patched) {
    EXPECT_TRUE(Same(Code, Latin, Latin.FindGlyph(CodePoint))) << Code;
    EXPECT_FALSE(Same(Code, Cp865, Code)) << Code;
  }
  EXPECT_TRUE(Same(0xDC, Cp865, 0xDC));
  EXPECT_TRUE(Same('A', Cp865, 'A'));
}

}  // namespace
