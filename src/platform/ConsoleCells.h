// A console cell and the screen it fills: 80 x 50 cells, each with the
// CHAR_INFO layout: a 16-bit glyph field (low byte: a code-page-437 glyph),
// then a 16-bit attribute (bits 0-3 foreground, 4-7 background; colour bits
// 1 blue, 2 green, 4 red, 8 bright), and the palette those colours stand for.
#pragma once

#include <array>
#include <cstdint>

constexpr int kConsoleWidth = 80;
constexpr int kConsoleHeight = 50;
constexpr int kConsoleCells = kConsoleWidth * kConsoleHeight;

constexpr std::uint8_t kBlankGlyph = 0x20;
constexpr std::uint8_t kBlankAttr = 0x07;  // light grey on black
constexpr int kAttrBackShift = 4;
constexpr std::uint8_t kAttrColorMask = 0x0F;

struct TCharInfo {
  std::uint16_t Char;
  std::uint16_t Attributes;
};
static_assert(sizeof(TCharInfo) == 4);

struct TRgb {
  std::uint8_t R, G, B;
};

// The classic console palette, by attribute colour index.
constexpr std::array<TRgb, 16> kConsolePalette = {{
    {0, 0, 0},
    {0, 0, 128},
    {0, 128, 0},
    {0, 128, 128},
    {128, 0, 0},
    {128, 0, 128},
    {128, 128, 0},
    {192, 192, 192},
    {128, 128, 128},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};
