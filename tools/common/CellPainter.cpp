#include "common/CellPainter.h"

#include "common/Psf.h"

namespace {
// 0x00RRGGBB of a console palette entry.
std::uint32_t PaletteWord(int Index) {
  const TRgb& c = kConsolePalette[static_cast<std::size_t>(Index)];
  return (std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B;
}

constexpr const char* kSquareFontPath = "/usr/share/consolefonts/cp865-8x8.psf.gz";
constexpr const char* kLatinFontPath = "/usr/share/consolefonts/lat1-08.psf.gz";
constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr int kForeMask = 0x0F;
constexpr int kBackShift = 4;

struct TPatch {
  std::uint8_t Code;
  char32_t CodePoint;
};
constexpr TPatch kCp437Patches[] = {{0x9B, U'\u00A2'}, {0x9D, U'\u00A5'}, {0xAF, U'\u00BB'}};

void CopyGlyph(const TPsfFont& Font, int Glyph, TCellFont& Cells, int Code) {
  for (int y = 0; y < Font.Height; ++y)
    for (int x = 0; x < Font.Width; ++x)
      Cells.Ink[(static_cast<std::size_t>(Code) * Cells.Height + y) * Cells.Width + x] =
          Font.Pixel(Glyph, x, y) ? 1 : 0;
}

}  // namespace

bool MakeCellFont(const TPsfFont& Font, TCellFont& Cells, std::string& Error) {
  // Extra glyphs beyond 256 are ignored, but fewer would make the copy loop ask for glyphs that do
  // not exist.
  if (Font.GlyphCount < kCellGlyphs) {
    Error = "the font holds fewer than 256 glyphs";
    return false;
  }
  Cells.Width = Font.Width;
  Cells.Height = Font.Height;
  Cells.Ink.assign(static_cast<std::size_t>(kCellGlyphs) * Font.Width * Font.Height, 0);
  for (int code = 0; code < kCellGlyphs; ++code) CopyGlyph(Font, code, Cells, code);
  return true;
}

bool LoadSquareCellFont(TCellFont& Cells, std::string& Error) {
  TPsfFont square, latin;
  if (!LoadPsf(kSquareFontPath, square, Error) || !LoadPsf(kLatinFontPath, latin, Error)) return false;
  if (!MakeCellFont(square, Cells, Error)) return false;
  // Checked before patching, because a larger glyph would be written over its neighbours in Ink.
  if (latin.Width != square.Width || latin.Height != square.Height) {
    Error = "the Latin-1 font's glyph size differs";
    return false;
  }
  for (const TPatch& patch : kCp437Patches) {
    // Looked up by code point, since the Latin-1 font has its own glyph order; the result then
    // goes to the slot of the console code.
    const int glyph = latin.FindGlyph(patch.CodePoint);
    if (glyph < 0) {
      Error = "the Latin-1 font lacks a code-page-437 glyph";
      return false;
    }
    CopyGlyph(latin, glyph, Cells, patch.Code);
  }
  return true;
}

void PaintCells(const TCellFont& Font, const TCharInfo* Cells, int Scale, std::uint32_t* Pixels, int Pitch) {
  const int cellWidth = Font.Width * Scale;
  const int cellHeight = Font.Height * Scale;
  for (int row = 0; row < kConsoleHeight; ++row) {
    for (int column = 0; column < kConsoleWidth; ++column) {
      const TCharInfo& cell = Cells[row * kConsoleWidth + column];
      const int glyph = cell.Char & 0xFF;
      const std::uint32_t fore = kOpaque | PaletteWord(cell.Attributes & kForeMask);
      // Attribute 0x1E gives background 1 and foreground 14; bits above the low eight are masked
      // away.
      const std::uint32_t back = kOpaque | PaletteWord((cell.Attributes >> kBackShift) & kForeMask);
      // For 8 x 8 glyphs at scale 2 and a pitch of 1280, row 1, column 2 starts at 16 * 1280 + 32
      // = 20512.
      std::uint32_t* origin = Pixels + static_cast<std::ptrdiff_t>(row) * cellHeight * Pitch + column * cellWidth;
      // Integer division repeats each font pixel Scale times both ways.
      for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < cellWidth; ++x)
          origin[static_cast<std::ptrdiff_t>(y) * Pitch + x] = Font.IsInk(glyph, x / Scale, y / Scale) ? fore : back;
    }
  }
}
