// The ASCII device: turns the 80 x 50 display surface into console cells, one
// cell per pixel, through two 4 MB tables. Black pixels leave their cells alone;
// cells whose four (clamped) neighbours equal them are redone from the refined
// table, in place, so flat areas become a basic/refined checkerboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ConsoleCells.h"
#include "raster/EmuSurface.h"

class TStreamEx;

// Table index of a colour: the upper 7 bits of blue, green and red,
// blue most significant: (B >> 1) << 14 | (G >> 1) << 7 | (R >> 1).
constexpr int kTableChannelLevels = 128;
constexpr int kTableBlueShift = 14;
constexpr int kTableGreenShift = 7;
constexpr std::size_t kTableEntries = kTableChannelLevels * kTableChannelLevels * kTableChannelLevels;
// Entry: byte 0 the code-page-437 glyph, byte 1 the attribute (bits 0-3
// foreground, 4-7 background). Stored as-is: no header, no trailer.
constexpr std::size_t kTableEntryBytes = 2;
constexpr std::size_t kTableBytes = kTableEntries * kTableEntryBytes;

constexpr std::size_t TableIndex(int Red, int Green, int Blue) {
  return (static_cast<std::size_t>(Blue >> 1) << kTableBlueShift) |
         (static_cast<std::size_t>(Green >> 1) << kTableGreenShift) | static_cast<std::size_t>(Red >> 1);
}

// Index of a stored pixel (0xAARRGGBB): alpha and each channel's lowest bit
// do not count.
constexpr std::size_t PixelTableIndex(std::uint32_t Pixel) {
  const std::uint32_t C = SwapRedBlue(Pixel);
  return (static_cast<std::size_t>((C >> 17) & 0x7F) << kTableBlueShift) |
         (static_cast<std::size_t>((C >> 9) & 0x7F) << kTableGreenShift) | static_cast<std::size_t>((C >> 1) & 0x7F);
}

// Zero until loaded: glyph 0 on black.
extern std::uint8_t BasicTable[kTableBytes];
extern std::uint8_t RefinedTable[kTableBytes];

// Read exactly kTableBytes from the stream's position; false when it ends
// earlier (what was read stays). Bytes after the table are left unread.
[[nodiscard]] bool LoadBasicTable(TStreamEx& Stream);
[[nodiscard]] bool LoadRefinedTable(TStreamEx& Stream);

class TAsciiDevice {
public:
  // Cells: an 80 x 50 cell buffer, written in place by Convert.
  explicit TAsciiDevice(TCharInfo* Cells);
  TAsciiDevice(const TAsciiDevice&) = delete;
  TAsciiDevice& operator=(const TAsciiDevice&) = delete;

  TEmuSurface& Surface() { return FSurface; }
  const TEmuSurface& Surface() const { return FSurface; }

  // Basic pass over every non-black pixel, then Refine.
  void Convert();
  void Refine();
  // The cell at (X, Y) clamped into the console: glyph in bits 0-7, the
  // attribute's low byte in bits 8-15.
  std::uint16_t GetCell(int X, int Y) const;

private:
  TEmuSurface FSurface;
  TCharInfo* FCells;
};

// Set by the owner of the globals, writing the console's cells.
extern TAsciiDevice* AsciiDevice;
