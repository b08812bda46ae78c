// What a terminal should show for a frame of console cells placed at its
// size: centred, clipped around the centre, each cell Width terminal cells
// wide, black around it. Written from the rule, not from the encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Cp437.h"
#include "shell/Consoles.h"

namespace placed {

struct TShown {
  char32_t Code;
  std::int32_t Fore;  // 0xRRGGBB, -1 where it does not matter
  std::int32_t Back;
};

constexpr std::int32_t Rgb(const TRgb& C) { return C.R << 16 | C.G << 8 | C.B; }

// The cell of the frame shown at terminal column X, row Y, or null there.
inline const TCharInfo* SourceAt(const std::vector<TCharInfo>& Frame, int Columns, int Rows, int Width, int X, int Y) {
  const int Left = (Columns - kConsoleWidth * Width) / 2, Top = (Rows - kConsoleHeight) / 2;
  const int Cx = X - Left, Cy = Y - Top;
  if (Cx < 0 || Cy < 0 || Cx >= kConsoleWidth * Width || Cy >= kConsoleHeight) return nullptr;
  return &Frame[static_cast<std::size_t>(Cy * kConsoleWidth + Cx / Width)];
}

inline TShown Expected(const std::vector<TCharInfo>& Frame, int Columns, int Rows, int Width, int X, int Y) {
  const TCharInfo* C = SourceAt(Frame, Columns, Rows, Width, X, Y);
  if (!C) return TShown{U' ', -1, 0x000000};
  return TShown{Cp437ToUnicode(static_cast<std::uint8_t>(C->Char & 0xFF)), Rgb(kConsolePalette[C->Attributes & 15]),
                Rgb(kConsolePalette[(C->Attributes >> 4) & 15])};
}

}  // namespace placed
