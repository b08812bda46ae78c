// Builds small PSF 1 and PSF 2 fonts in memory for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psffixture {

inline void PutLE32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
}

// Glyphs: Height rows of one byte each. Unicode: per glyph its 16-bit values
// as they go into the table, without the closing 0xFFFF.
inline std::vector<std::uint8_t> Psf1(int Height, const std::vector<std::vector<std::uint8_t>>& Glyphs,
                                      const std::vector<std::vector<std::uint16_t>>* Unicode = nullptr) {
  std::vector<std::uint8_t> out = {0x36, 0x04, static_cast<std::uint8_t>(Unicode ? 0x02 : 0x00),
                                   static_cast<std::uint8_t>(Height)};
  for (std::size_t g = 0; g < 256; ++g) {
    // Missing glyphs and rows are blank.
    for (std::size_t y = 0; y < static_cast<std::size_t>(Height); ++y)
      out.push_back(g < Glyphs.size() && y < Glyphs[g].size() ? Glyphs[g][y] : 0);
  }
  if (Unicode) {
    for (std::size_t g = 0; g < 256; ++g) {
      if (g < Unicode->size())
        for (std::uint16_t value : (*Unicode)[g]) {
          out.push_back(static_cast<std::uint8_t>(value));
          out.push_back(static_cast<std::uint8_t>(value >> 8));
        }
      out.push_back(0xFF);
      out.push_back(0xFF);
    }
  }
  return out;
}

// Glyph bytes as given (BytesPerGlyph each); Unicode: the raw UTF-8 table.
inline std::vector<std::uint8_t> Psf2(std::uint32_t Width, std::uint32_t Height, std::uint32_t Count,
                                      const std::vector<std::uint8_t>& GlyphBytes, const std::string* Unicode = nullptr,
                                      std::uint32_t HeaderSize = 32) {
  std::vector<std::uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
  PutLE32(out, 0);
  PutLE32(out, HeaderSize);
  PutLE32(out, Unicode ? 1 : 0);
  PutLE32(out, Count);
  PutLE32(out, Height * ((Width + 7) / 8));
  PutLE32(out, Height);
  PutLE32(out, Width);
  out.resize(HeaderSize, 0);
  out.insert(out.end(), GlyphBytes.begin(), GlyphBytes.end());
  if (Unicode) out.insert(out.end(), Unicode->begin(), Unicode->end());
  return out;
}

}  // namespace psffixture
