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
  std::size_t Done = 0;
  while (Done < kTableBytes) {
    const std::size_t Got = Stream.Read(Table + Done, kTableBytes - Done);
    if (Got == 0) return false;
    Done += Got;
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
  const int I = Y * kConsoleWidth + X;
  if (!(Pixels[I] & kColourMask)) return;
  const int Left = X > 0 ? I - 1 : I, Right = X < kConsoleWidth - 1 ? I + 1 : I;
  const int Up = Y > 0 ? I - kConsoleWidth : I, Down = Y < kConsoleHeight - 1 ? I + kConsoleWidth : I;
  const std::uint16_t Cell = CellKey(Cells[I]);
  if (CellKey(Cells[Left]) == Cell && CellKey(Cells[Right]) == Cell && CellKey(Cells[Up]) == Cell &&
      CellKey(Cells[Down]) == Cell)
    StoreEntry(Cells[I], RefinedTable, Pixels[I]);
}

}  // namespace

// The two passes, each chosen per call.
namespace scalar {
namespace {
void BasicPass(const std::uint32_t* Pixels, TCharInfo* Cells) {
  for (int I = 0; I < kConsoleCells; ++I) {
    if (I + kLookAhead < kConsoleCells)
      __builtin_prefetch(BasicTable + PixelTableIndex(Pixels[I + kLookAhead]) * kTableEntryBytes);
    if (Pixels[I] & kColourMask) StoreEntry(Cells[I], BasicTable, Pixels[I]);
  }
}

void Refine(TCharInfo* Cells, const std::uint32_t* Pixels) {
  for (int Y = 0; Y < kConsoleHeight; ++Y)
    for (int X = 0; X < kConsoleWidth; ++X) RefineCell(Cells, Pixels, X, Y);
}
}  // namespace
}  // namespace scalar

#if Q9_SIMD_SSE2
namespace sse2 {
namespace {
// The basic pass with the entries' byte offsets found four pixels at a time
// first: PixelTableIndex(P) * 2 of a stored pixel P is ((P & 0xFE) << 14) |
// ((P & 0xFE00) >> 1) | ((P & 0xFE0000) >> 16), blue the highest.
void BasicPass(const std::uint32_t* Pixels, TCharInfo* Cells) {
  static_assert(kConsoleCells % 4 == 0);
  alignas(16) std::uint32_t Offsets[kConsoleCells];
  const __m128i Blue = _mm_set1_epi32(0xFE), Green = _mm_set1_epi32(0xFE00), Red = _mm_set1_epi32(0xFE0000);
  for (int I = 0; I < kConsoleCells; I += 4) {
    const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels + I));
    const __m128i O = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(P, Blue), 14), _mm_srli_epi32(_mm_and_si128(P, Green), 1)),
        _mm_srli_epi32(_mm_and_si128(P, Red), 16));
    _mm_store_si128(reinterpret_cast<__m128i*>(Offsets + I), O);
  }
  for (int I = 0; I < kConsoleCells; ++I) {
    if (I + kLookAhead < kConsoleCells) __builtin_prefetch(BasicTable + Offsets[I + kLookAhead]);
    if (Pixels[I] & kColourMask) StoreEntryAt(Cells[I], BasicTable + Offsets[I]);
  }
}

// Few cells are refined, so the inner columns are tested four at a time, on
// the keys' bytes in place (glyph in bits 0-7, attribute in bits 16-23 of a
// cell's word). A group holding no candidate changes nothing; any other goes
// cell by cell, since a refined cell is the next one's left neighbour. Rows
// above are final and the cells to the right and below not yet visited, as
// in the scalar order.
void Refine(TCharInfo* Cells, const std::uint32_t* Pixels) {
  constexpr int kGroup = 4;
  const __m128i KeyBytes = _mm_set1_epi32(0x00FF00FF), Colour = _mm_set1_epi32(kColourMask);
  const __m128i Zero = _mm_setzero_si128();
  const auto Load = [](const void* P) { return _mm_loadu_si128(static_cast<const __m128i*>(P)); };
  for (int Y = 0; Y < kConsoleHeight; ++Y) {
    const int Row = Y * kConsoleWidth;
    const int Up = Y > 0 ? Row - kConsoleWidth : Row, Down = Y < kConsoleHeight - 1 ? Row + kConsoleWidth : Row;
    RefineCell(Cells, Pixels, 0, Y);
    int X = 1;
    for (; X + kGroup < kConsoleWidth; X += kGroup) {
      const __m128i Self = Load(Cells + Row + X);
      const __m128i Sides =
          _mm_or_si128(_mm_xor_si128(Self, Load(Cells + Row + X - 1)), _mm_xor_si128(Self, Load(Cells + Row + X + 1)));
      const __m128i Across =
          _mm_or_si128(_mm_xor_si128(Self, Load(Cells + Up + X)), _mm_xor_si128(Self, Load(Cells + Down + X)));
      const __m128i Equal = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(Sides, Across), KeyBytes), Zero);
      const __m128i Black = _mm_cmpeq_epi32(_mm_and_si128(Load(Pixels + Row + X), Colour), Zero);
      if (_mm_movemask_epi8(_mm_andnot_si128(Black, Equal)) == 0) continue;
      for (int K = 0; K < kGroup; ++K) RefineCell(Cells, Pixels, X + K, Y);
    }
    for (; X < kConsoleWidth; ++X) RefineCell(Cells, Pixels, X, Y);
  }
}
}  // namespace
}  // namespace sse2
#endif

bool LoadBasicTable(TStreamEx& Stream) { return LoadTable(Stream, BasicTable); }
bool LoadRefinedTable(TStreamEx& Stream) { return LoadTable(Stream, RefinedTable); }

TAsciiDevice::TAsciiDevice(TCharInfo* Cells) : FCells(Cells) {
  assert(Cells != nullptr);
  FSurface.SetSize(kConsoleWidth, kConsoleHeight);
}

void TAsciiDevice::Convert() {
  const std::uint32_t* Pixels = FSurface.Bits();
  TCharInfo* Cells = FCells;
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) sse2::BasicPass(Pixels, Cells);
  else
#endif
    scalar::BasicPass(Pixels, Cells);
  Refine();
}

void TAsciiDevice::Refine() {
  const std::uint32_t* Pixels = FSurface.Bits();
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return sse2::Refine(FCells, Pixels);
#endif
  scalar::Refine(FCells, Pixels);
}

std::uint16_t TAsciiDevice::GetCell(int X, int Y) const {
  X = std::clamp(X, 0, kConsoleWidth - 1);
  Y = std::clamp(Y, 0, kConsoleHeight - 1);
  return CellKey(FCells[Y * kConsoleWidth + X]);
}
