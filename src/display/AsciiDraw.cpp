#include "display/AsciiDraw.h"

#include <algorithm>
#include <cassert>

#include "archive/StreamEx.h"
#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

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
void StoreEntryAt(TCharInfo& Cell, const std::uint8_t* Entry) {
  Cell.Char = static_cast<std::uint16_t>((Cell.Char & kCharHighMask) | Entry[0]);
  Cell.Attributes = Entry[1];
}

void StoreEntry(TCharInfo& Cell, const std::uint8_t* Table, std::uint32_t Pixel) {
  StoreEntryAt(Cell, Table + PixelTableIndex(Pixel) * kTableEntryBytes);
}

// Table entries lie scattered over 4 MB: asking for a pixel's entry this many
// cells ahead of its use lets the misses overlap. Only a hint, written in the
// loop itself: a function holding nothing else counts as free of effects and
// is dropped.
constexpr int kLookAhead = 64;

// Redoes the cell at (X, Y) from the refined table when its pixel is not
// black and its four neighbours, as they are now, equal it. Clamped
// neighbours: an edge cell stands in for the one beyond it.
void RefineCell(TCharInfo* Cells, const std::uint32_t* Pixels, int X, int Y) {
  const int i = Y * kConsoleWidth + X;
  if (!(Pixels[i] & kColourMask)) return;
  const int left = X > 0 ? i - 1 : i, right = X < kConsoleWidth - 1 ? i + 1 : i;
  const int up = Y > 0 ? i - kConsoleWidth : i, down = Y < kConsoleHeight - 1 ? i + kConsoleWidth : i;
  const std::uint16_t cell = CellKey(Cells[i]);
  if (CellKey(Cells[left]) == cell && CellKey(Cells[right]) == cell && CellKey(Cells[up]) == cell &&
      CellKey(Cells[down]) == cell)
    StoreEntry(Cells[i], RefinedTable, Pixels[i]);
}

#if Q9_SIMD_SSE2
// The basic pass with the entries' byte offsets found four pixels at a time
// first: PixelTableIndex(P) * 2 of a stored pixel P is ((P & 0xFE) << 14) |
// ((P & 0xFE00) >> 1) | ((P & 0xFE0000) >> 16), blue the highest.
void BasicQuads(const std::uint32_t* Pixels, TCharInfo* Cells) {
  static_assert(kConsoleCells % 4 == 0);
  alignas(16) std::uint32_t offsets[kConsoleCells];
  const __m128i blue = _mm_set1_epi32(0xFE), green = _mm_set1_epi32(0xFE00), red = _mm_set1_epi32(0xFE0000);
  for (int i = 0; i < kConsoleCells; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels + i));
    const __m128i o = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, blue), 14), _mm_srli_epi32(_mm_and_si128(p, green), 1)),
        _mm_srli_epi32(_mm_and_si128(p, red), 16));
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + i), o);
  }
  for (int i = 0; i < kConsoleCells; ++i) {
    if (i + kLookAhead < kConsoleCells) __builtin_prefetch(BasicTable + offsets[i + kLookAhead]);
    if (Pixels[i] & kColourMask) StoreEntryAt(Cells[i], BasicTable + offsets[i]);
  }
}

// Few cells are refined, so the inner columns are tested four at a time, on
// the keys' bytes in place (glyph in bits 0-7, attribute in bits 16-23 of a
// cell's word). A group holding no candidate changes nothing; any other goes
// cell by cell, since a refined cell is the next one's left neighbour. Rows
// above are final and the cells to the right and below not yet visited, as
// in the scalar order.
void RefineQuads(TCharInfo* Cells, const std::uint32_t* Pixels) {
  constexpr int kGroup = 4;
  const __m128i keyBytes = _mm_set1_epi32(0x00FF00FF), colour = _mm_set1_epi32(kColourMask);
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const void* P) { return _mm_loadu_si128(static_cast<const __m128i*>(P)); };
  for (int y = 0; y < kConsoleHeight; ++y) {
    const int row = y * kConsoleWidth;
    const int up = y > 0 ? row - kConsoleWidth : row, down = y < kConsoleHeight - 1 ? row + kConsoleWidth : row;
    RefineCell(Cells, Pixels, 0, y);
    int x = 1;
    for (; x + kGroup < kConsoleWidth; x += kGroup) {
      const __m128i self = load(Cells + row + x);
      const __m128i sides =
          _mm_or_si128(_mm_xor_si128(self, load(Cells + row + x - 1)), _mm_xor_si128(self, load(Cells + row + x + 1)));
      const __m128i across =
          _mm_or_si128(_mm_xor_si128(self, load(Cells + up + x)), _mm_xor_si128(self, load(Cells + down + x)));
      const __m128i equal = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(sides, across), keyBytes), zero);
      const __m128i black = _mm_cmpeq_epi32(_mm_and_si128(load(Pixels + row + x), colour), zero);
      if (_mm_movemask_epi8(_mm_andnot_si128(black, equal)) == 0) continue;
      for (int k = 0; k < kGroup; ++k) RefineCell(Cells, Pixels, x + k, y);
    }
    for (; x < kConsoleWidth; ++x) RefineCell(Cells, Pixels, x, y);
  }
}
#endif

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
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) {
    BasicQuads(pixels, cells);
    return Refine();
  }
#endif
  for (int i = 0; i < kConsoleCells; ++i) {
    if (i + kLookAhead < kConsoleCells)
      __builtin_prefetch(BasicTable + PixelTableIndex(pixels[i + kLookAhead]) * kTableEntryBytes);
    if (pixels[i] & kColourMask) StoreEntry(cells[i], BasicTable, pixels[i]);
  }
  Refine();
}

void TAsciiDevice::Refine() {
  const std::uint32_t* pixels = FSurface.Bits();
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return RefineQuads(FCells, pixels);
#endif
  for (int y = 0; y < kConsoleHeight; ++y)
    for (int x = 0; x < kConsoleWidth; ++x) RefineCell(FCells, pixels, x, y);
}

std::uint16_t TAsciiDevice::GetCell(int X, int Y) const {
  X = std::clamp(X, 0, kConsoleWidth - 1);
  Y = std::clamp(Y, 0, kConsoleHeight - 1);
  return CellKey(FCells[Y * kConsoleWidth + X]);
}
