// Code page 437 as the terminal shows it: the PC graphic symbols in the
// control range, Unicode's table above it, 0x00 and 0xFF blank.
#pragma once

#include <cstdint>

// The Unicode code point a glyph byte is drawn as.
char32_t Cp437ToUnicode(std::uint8_t Glyph);

// Writes the UTF-8 form of Code to Out (room for 4 bytes); returns its length.
int EncodeUtf8(char32_t Code, char* Out);
