// What a terminal should show for a frame of console cells placed at its
// size: centred, clipped around the centre, each cell Width terminal cells
// wide (even fills twice, a vertical half block as a full block and a blank,
// any other symbol once with a blank after it), black around it. Written
// from the rule, not from the encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ConsoleCells.h"
#include "platform/Cp437.h"

namespace placed {

struct TShown {
  char32_t Code;
  std::int32_t Fore;  // 0xRRGGBB, -1 where it does not matter
  std::int32_t Back;
};

constexpr std::int32_t Rgb(const TRgb& C) { return C.R << 16 | C.G << 8 | C.B; }

// The glyph in half Half (0 left, 1 right) of a doubled cell.
inline char32_t WideHalf(std::uint8_t Glyph, int Half) {
  const char32_t Code = Cp437ToUnicode(Glyph);
  switch (Code) {
    case U' ':
    case U'\u2591':
    case U'\u2592':
    case U'\u2593':
    case U'\u2588':
    case U'\u2584':
    case U'\u2580':
      return Code;
    case U'\u258C':
      return Half == 0 ? U'\u2588' : U' ';  // left half block
    case U'\u2590':
      return Half == 0 ? U' ' : U'\u2588';  // right half block
    default:
      return Half == 0 ? Code : U' ';
  }
}

inline TShown Expected(const std::vector<TCharInfo>& Frame, int Columns, int Rows, int Width, int X, int Y) {
  const int Left = (Columns - kConsoleWidth * Width) / 2, Top = (Rows - kConsoleHeight) / 2;
  const int Cx = X - Left, Cy = Y - Top;
  if (Cx < 0 || Cy < 0 || Cx >= kConsoleWidth * Width || Cy >= kConsoleHeight) return TShown{U' ', -1, 0x000000};
  const TCharInfo& C = Frame[static_cast<std::size_t>(Cy * kConsoleWidth + Cx / Width)];
  const auto Glyph = static_cast<std::uint8_t>(C.Char & 0xFF);
  return TShown{Width == 1 ? Cp437ToUnicode(Glyph) : WideHalf(Glyph, Cx % Width),
                Rgb(kConsolePalette[C.Attributes & 15]), Rgb(kConsolePalette[(C.Attributes >> 4) & 15])};
}

}  // namespace placed
