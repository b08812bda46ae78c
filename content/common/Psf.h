// PSF 1 and PSF 2 console fonts (plain or gzip-compressed): glyph bitmaps and
// the optional Unicode table. Bitmap rows are (Width + 7) / 8 bytes, most
// significant bit leftmost. Loaders return false with a reason; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TPsfFont {
  int Width = 0;
  int Height = 0;
  int GlyphCount = 0;
  int BytesPerGlyph = 0;
  std::vector<std::uint8_t> Bitmaps;
  // Code points per glyph (sequences left out); empty when the font has none.
  std::vector<std::vector<char32_t>> Unicode;

  bool HasUnicode() const { return !Unicode.empty(); }
  int RowBytes() const { return (Width + 7) / 8; }
  bool Pixel(int Glyph, int X, int Y) const {
    const std::uint8_t Row = Bitmaps[static_cast<std::size_t>(Glyph) * BytesPerGlyph + Y * RowBytes() + X / 8];
    return (Row >> (7 - X % 8)) & 1;
  }
  int InkPixels(int Glyph) const;
  // The first glyph listing CodePoint in the Unicode table, or -1.
  int FindGlyph(char32_t CodePoint) const;
};

[[nodiscard]] bool ParsePsf(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error);
// Reads plain and gzip files alike.
[[nodiscard]] bool LoadPsf(const std::string& FileName, TPsfFont& Font, std::string& Error);
