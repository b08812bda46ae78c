// The ASCII device: turns the 80 x 50 display surface into console cells, one
// cell per pixel, through two 4 MB tables. Black pixels leave their cells alone;
// cells whose four (clamped) neighbours equal them are redone from the refined
// table, in place, so flat areas become a basic/refined checkerboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TEmuSurface;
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
  return (static_cast<std::size_t>(Blue >> 1) << kTableBlueShift) | (static_cast<std::size_t>(Green >> 1) << kTableGreenShift) |
         static_cast<std::size_t>(Red >> 1);
}

extern std::uint8_t BasicTable[kTableBytes];
extern std::uint8_t RefinedTable[kTableBytes];

// Read exactly kTableBytes from the stream's position; false when it ends
// earlier (what was read stays). Bytes after the table are left unread.
[[nodiscard]] bool LoadBasicTable(TStreamEx& Stream);
[[nodiscard]] bool LoadRefinedTable(TStreamEx& Stream);
