// Writes the page's cell font: the 8 x 8 code-page-437 glyphs capture draws
// cells with, a byte a glyph row (bit 7 the leftmost pixel), then the 16
// console colours as red, green, blue bytes.
// usage: glyphs OUTPUT
#include <iostream>
#include <string>

#include "common/CellPainter.h"
#include "platform/ConsoleCells.h"
#include "platform/Files.h"

namespace {
constexpr int kGlyphSide = 8;
constexpr unsigned kLeftmostBit = 0x80;
}  // namespace

int main(int Count, char** Args) {
  if (Count != 2) {
    std::cerr << "usage: glyphs OUTPUT\n";
    return 2;
  }
  TCellFont Font;
  std::string Error;
  if (!LoadSquareCellFont(Font, Error)) {
    std::cerr << "glyphs: " << Error << '\n';
    return 1;
  }
  if (Font.Width != kGlyphSide || Font.Height != kGlyphSide) {
    std::cerr << "glyphs: the square font's glyphs are not 8 x 8\n";
    return 1;
  }
  std::string Bytes;
  for (int Glyph = 0; Glyph < kCellGlyphs; ++Glyph)
    for (int Y = 0; Y < kGlyphSide; ++Y) {
      unsigned Row = 0;
      for (int X = 0; X < kGlyphSide; ++X)
        if (Font.IsInk(Glyph, X, Y)) Row |= kLeftmostBit >> X;
      Bytes.push_back(static_cast<char>(Row));
    }
  for (const TRgb& Colour : kConsolePalette)
    for (const std::uint8_t Channel : {Colour.R, Colour.G, Colour.B}) Bytes.push_back(static_cast<char>(Channel));
  if (!WriteWholeFile(Args[1], Bytes, Error)) {
    std::cerr << "glyphs: " << Error << '\n';
    return 1;
  }
  return 0;
}
