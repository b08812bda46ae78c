#include "display/AsciiDraw.h"

#include <algorithm>
#include <cassert>

#include "archive/StreamEx.h"

TAsciiDevice* AsciiDevice = nullptr;
std::uint8_t BasicTable[kTableBytes];
std::uint8_t RefinedTable[kTableBytes];

namespace {

constexpr std::uint32_t kColourMask = 0x00FFFFFF;
constexpr std::uint16_t kGlyphMask = 0x00FF;
constexpr std::uint16_t kCharHighMask = 0xFF00;
constexpr int kAttrShift = 8;

bool LoadTable(TStreamEx& Stream, std::uint8_t* Table) {
  std::size_t done = 0;
  while (done < kTableBytes) {
    const std::size_t got = Stream.Read(Table + done, kTableBytes - done);
    if (got == 0) return false;
    done += got;
  }
  return true;
}

std::uint16_t CellKey(const TCharInfo& Cell) {
  return static_cast<std::uint16_t>((Cell.Char & kGlyphMask) | ((Cell.Attributes & kGlyphMask) << kAttrShift));
}

// The glyph goes into the character field's low byte only.
void StoreEntry(TCharInfo& Cell, const std::uint8_t* Table, std::uint32_t Pixel) {
  const std::uint8_t* entry = Table + PixelTableIndex(Pixel) * kTableEntryBytes;
  Cell.Char = static_cast<std::uint16_t>((Cell.Char & kCharHighMask) | entry[0]);
  Cell.Attributes = entry[1];
}

// Table entries lie scattered over 4 MB: asking for a pixel's entry this many
// cells ahead of its use lets the misses overlap. Only a hint.
constexpr int kLookAhead = 64;
void Prefetch(const std::uint8_t* Table, std::uint32_t Pixel) {
  __builtin_prefetch(Table + PixelTableIndex(Pixel) * kTableEntryBytes);
}

}  // namespace

bool LoadBasicTable(TStreamEx& Stream) { return LoadTable(Stream, BasicTable); }
bool LoadRefinedTable(TStreamEx& Stream) { return LoadTable(Stream, RefinedTable); }

TAsciiDevice::TAsciiDevice(TCharInfo* Cells) : FCells(Cells) {
  assert(Cells != nullptr);
  FSurface.SetSize(kConsoleWidth, kConsoleHeight);
}

void TAsciiDevice::Convert() {
  const std::uint32_t* pixels = FSurface.Bits();
  TCharInfo* cells = FCells;
  for (int i = 0; i < kConsoleCells; ++i) {
    if (i + kLookAhead < kConsoleCells) Prefetch(BasicTable, pixels[i + kLookAhead]);
    if (pixels[i] & kColourMask) StoreEntry(cells[i], BasicTable, pixels[i]);
  }
  Refine();
}

void TAsciiDevice::Refine() {
  const std::uint32_t* pixels = FSurface.Bits();
  for (int y = 0; y < kConsoleHeight; ++y) {
    // Clamped neighbours: an edge cell stands in for the one beyond it.
    const int up = std::max(y - 1, 0) * kConsoleWidth;
    const int down = std::min(y + 1, kConsoleHeight - 1) * kConsoleWidth;
    const int row = y * kConsoleWidth;
    for (int x = 0; x < kConsoleWidth; ++x) {
      const std::uint32_t pixel = pixels[row + x];
      if (!(pixel & kColourMask)) continue;
      const int left = std::max(x - 1, 0), right = std::min(x + 1, kConsoleWidth - 1);
      const std::uint16_t cell = CellKey(FCells[row + x]);
      if (CellKey(FCells[row + left]) == cell && CellKey(FCells[row + right]) == cell &&
          CellKey(FCells[up + x]) == cell && CellKey(FCells[down + x]) == cell)
        StoreEntry(FCells[row + x], RefinedTable, pixel);
    }
  }
}

std::uint16_t TAsciiDevice::GetCell(int X, int Y) const {
  X = std::clamp(X, 0, kConsoleWidth - 1);
  Y = std::clamp(Y, 0, kConsoleHeight - 1);
  return CellKey(FCells[Y * kConsoleWidth + X]);
}
