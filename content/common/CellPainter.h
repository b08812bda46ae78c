// Draws the 80 x 50 console cells as pixels: each cell's code-page-437 glyph
// from a bitmap font, ink in the foreground colour and the rest in the
// background colour of the console palette. Output is stored pixels 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ConsoleCells.h"

struct TPsfFont;

constexpr int kCellGlyphs = 256;

// 256 glyphs in code-page-437 order, one byte per pixel (1 = ink).
struct TCellFont {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Ink;

  bool IsInk(int Glyph, int X, int Y) const {
    return Ink[(static_cast<std::size_t>(Glyph) * Height + Y) * Width + X] != 0;
  }
};

// Takes the first 256 glyphs by code position: the font must be in
// code-page-437 order (console-data's default8x16 is).
[[nodiscard]] bool MakeCellFont(const TPsfFont& Font, TCellFont& Cells, std::string& Error);
// Square cells: console-data's 8 x 8 code-page-865 font with the three glyphs
// where 865 differs from 437 (0x9B, 0x9D, 0xAF) taken from its Latin-1 8 x 8 font.
[[nodiscard]] bool LoadSquareCellFont(TCellFont& Cells, std::string& Error);

// Pixels must hold 80 * Width * Scale by 50 * Height * Scale; Pitch in pixels.
void PaintCells(const TCellFont& Font, const TCharInfo* Cells, int Scale, std::uint32_t* Pixels, int Pitch);
