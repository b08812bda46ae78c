#include "common/CellPainter.h"

#include "common/Psf.h"

namespace {
// 0x00RRGGBB of a console palette entry.
std::uint32_t PaletteWord(int Index) {
  const TRgb& C = kConsolePalette[static_cast<std::size_t>(Index)];
  return (std::uint32_t{C.R} << 16) | (std::uint32_t{C.G} << 8) | C.B;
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
  for (int Y = 0; Y < Font.Height; ++Y)
    for (int X = 0; X < Font.Width; ++X)
      Cells.Ink[(static_cast<std::size_t>(Code) * Cells.Height + Y) * Cells.Width + X] =
          Font.Pixel(Glyph, X, Y) ? 1 : 0;
}

}  // namespace

bool MakeCellFont(const TPsfFont& Font, TCellFont& Cells, std::string& Error) {
  if (Font.GlyphCount < kCellGlyphs) {
    Error = "the font holds fewer than 256 glyphs";
    return false;
  }
  Cells.Width = Font.Width;
  Cells.Height = Font.Height;
  Cells.Ink.assign(static_cast<std::size_t>(kCellGlyphs) * Font.Width * Font.Height, 0);
  for (int Code = 0; Code < kCellGlyphs; ++Code) CopyGlyph(Font, Code, Cells, Code);
  return true;
}

bool LoadSquareCellFont(TCellFont& Cells, std::string& Error) {
  TPsfFont Square, Latin;
  if (!LoadPsf(kSquareFontPath, Square, Error) || !LoadPsf(kLatinFontPath, Latin, Error)) return false;
  if (!MakeCellFont(Square, Cells, Error)) return false;
  if (Latin.Width != Square.Width || Latin.Height != Square.Height) {
    Error = "the Latin-1 font's glyph size differs";
    return false;
  }
  for (const TPatch& Patch : kCp437Patches) {
    const int Glyph = Latin.FindGlyph(Patch.CodePoint);
    if (Glyph < 0) {
      Error = "the Latin-1 font lacks a code-page-437 glyph";
      return false;
    }
    CopyGlyph(Latin, Glyph, Cells, Patch.Code);
  }
  return true;
}

void PaintCells(const TCellFont& Font, const TCharInfo* Cells, int Scale, std::uint32_t* Pixels, int Pitch) {
  const int CellWidth = Font.Width * Scale;
  const int CellHeight = Font.Height * Scale;
  for (int Row = 0; Row < kConsoleHeight; ++Row) {
    for (int Column = 0; Column < kConsoleWidth; ++Column) {
      const TCharInfo& Cell = Cells[Row * kConsoleWidth + Column];
      const int Glyph = Cell.Char & 0xFF;
      const std::uint32_t Fore = kOpaque | PaletteWord(Cell.Attributes & kForeMask);
      const std::uint32_t Back = kOpaque | PaletteWord((Cell.Attributes >> kBackShift) & kForeMask);
      std::uint32_t* Origin = Pixels + static_cast<std::ptrdiff_t>(Row) * CellHeight * Pitch + Column * CellWidth;
      for (int Y = 0; Y < CellHeight; ++Y)
        for (int X = 0; X < CellWidth; ++X)
          Origin[static_cast<std::ptrdiff_t>(Y) * Pitch + X] = Font.IsInk(Glyph, X / Scale, Y / Scale) ? Fore : Back;
    }
  }
}
