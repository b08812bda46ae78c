// Table records from outside, through a stream that hands them over in
// pieces: each loader is true exactly when a whole table arrived and reads
// nothing past it; the device then turns pixels made of the same bytes into
// cells that are entries of the tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "archive/StreamEx.h"
#include "display/AsciiDraw.h"
#include "display/Consoles.h"
#include "raster/EmuSurface.h"

namespace {
constexpr int kWidth = 80, kHeight = 50;
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;  // black whatever its alpha
constexpr std::uint16_t kGlyphBits = 0x00FF;

// A memory stream whose reads return at most Piece bytes, as a pipe or a
// file cut by signals would.
class TPiecewiseStream : public TMemoryStreamEx {
public:
  explicit TPiecewiseStream(std::size_t Piece) : FPiece(Piece) {}
  std::size_t Read(void* Buffer, std::size_t Count) override {
    return TMemoryStreamEx::Read(Buffer, std::min(Count, FPiece));
  }

private:
  std::size_t FPiece;
};

void CheckLoad(bool Loaded, std::uint64_t Before, const TStreamEx& Stream) {
  const std::uint64_t expected = std::min<std::uint64_t>(Stream.Size(), Before + kTableBytes);
  if (Loaded != (Stream.Size() - Before >= kTableBytes) || Stream.Position() != expected) std::abort();
}

bool IsEntry(const TCharInfo& Cell, const std::uint8_t* Table, std::uint32_t Pixel) {
  const std::uint8_t* entry = Table + PixelTableIndex(Pixel) * kTableEntryBytes;
  return (Cell.Char & kGlyphBits) == entry[0] && Cell.Attributes == entry[1];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  // The first byte picks the piece size, 1 to 256 bytes, or whole reads.
  const std::size_t piece = Data[0] == 0 ? kTableBytes : std::size_t{Data[0]};
  TPiecewiseStream stream(piece);
  stream.Write(Data + 1, Size - 1);
  stream.Rewind();
  CheckLoad(LoadBasicTable(stream), 0, stream);
  const std::uint64_t refinedStart = stream.Position();
  CheckLoad(LoadRefinedTable(stream), refinedStart, stream);

  static TCharInfo cells[kWidth * kHeight];
  static TAsciiDevice device(cells);
  constexpr TCharInfo kBlank{' ', 7};
  std::fill(std::begin(cells), std::end(cells), kBlank);
  TEmuSurface& surface = device.Surface();
  const std::size_t pixelBytes = std::min<std::size_t>(Size, kWidth * kHeight * sizeof(std::uint32_t));
  surface.Clear(0);
  std::memcpy(surface.Bits(), Data, pixelBytes);
  device.Convert();
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const std::uint32_t p = surface.Bits()[i];
    const TCharInfo& c = cells[i];
    const bool black = (p & kColourBits) == 0;
    if (black ? (c.Char != kBlank.Char || c.Attributes != kBlank.Attributes)
              : !IsEntry(c, BasicTable, p) && !IsEntry(c, RefinedTable, p))
      std::abort();
  }
  return 0;
}
