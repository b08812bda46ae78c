// Builds small PSF 1 and PSF 2 fonts in memory for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psffixture {

inline void PutLE32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<std::uint8_t>(Value >> (8 * I)));
}

// Glyphs: Height rows of one byte each. Unicode: per glyph its 16-bit values
// as they go into the table, without the closing 0xFFFF.
inline std::vector<std::uint8_t> Psf1(int Height, const std::vector<std::vector<std::uint8_t>>& Glyphs,
                                      const std::vector<std::vector<std::uint16_t>>* Unicode = nullptr) {
  std::vector<std::uint8_t> Out = {0x36, 0x04, static_cast<std::uint8_t>(Unicode ? 0x02 : 0x00),
                                   static_cast<std::uint8_t>(Height)};
  for (std::size_t G = 0; G < 256; ++G) {
    // Missing glyphs and rows are blank.
    for (std::size_t Y = 0; Y < static_cast<std::size_t>(Height); ++Y)
      Out.push_back(G < Glyphs.size() && Y < Glyphs[G].size() ? Glyphs[G][Y] : 0);
  }
  if (Unicode) {
    for (std::size_t G = 0; G < 256; ++G) {
      if (G < Unicode->size())
        for (std::uint16_t Value : (*Unicode)[G]) {
          Out.push_back(static_cast<std::uint8_t>(Value));
          Out.push_back(static_cast<std::uint8_t>(Value >> 8));
        }
      Out.push_back(0xFF);
      Out.push_back(0xFF);
    }
  }
  return Out;
}

// Glyph bytes as given (BytesPerGlyph each); Unicode: the raw UTF-8 table.
inline std::vector<std::uint8_t> Psf2(std::uint32_t Width, std::uint32_t Height, std::uint32_t Count,
                                      const std::vector<std::uint8_t>& GlyphBytes, const std::string* Unicode = nullptr,
                                      std::uint32_t HeaderSize = 32) {
  std::vector<std::uint8_t> Out = {0x72, 0xB5, 0x4A, 0x86};
  PutLE32(Out, 0);
  PutLE32(Out, HeaderSize);
  PutLE32(Out, Unicode ? 1 : 0);
  PutLE32(Out, Count);
  PutLE32(Out, Height * ((Width + 7) / 8));
  PutLE32(Out, Height);
  PutLE32(Out, Width);
  Out.resize(HeaderSize, 0);
  Out.insert(Out.end(), GlyphBytes.begin(), GlyphBytes.end());
  if (Unicode) Out.insert(Out.end(), Unicode->begin(), Unicode->end());
  return Out;
}

}  // namespace psffixture
