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
  const std::uint64_t Expected = std::min<std::uint64_t>(Stream.Size(), Before + kTableBytes);
  if (Loaded != (Stream.Size() - Before >= kTableBytes) || Stream.Position() != Expected) std::abort();
}

bool IsEntry(const TCharInfo& Cell, const std::uint8_t* Table, std::uint32_t Pixel) {
  const std::uint8_t* Entry = Table + PixelTableIndex(Pixel) * kTableEntryBytes;
  return (Cell.Char & kGlyphBits) == Entry[0] && Cell.Attributes == Entry[1];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  // The first byte picks the piece size, 1 to 256 bytes, or whole reads.
  const std::size_t Piece = Data[0] == 0 ? kTableBytes : std::size_t{Data[0]};
  TPiecewiseStream Stream(Piece);
  Stream.Write(Data + 1, Size - 1);
  Stream.Rewind();
  CheckLoad(LoadBasicTable(Stream), 0, Stream);
  const std::uint64_t RefinedStart = Stream.Position();
  CheckLoad(LoadRefinedTable(Stream), RefinedStart, Stream);

  static TCharInfo Cells[kWidth * kHeight];
  static TAsciiDevice Device(Cells);
  constexpr TCharInfo kBlank{' ', 7};
  std::fill(std::begin(Cells), std::end(Cells), kBlank);
  TEmuSurface& Surface = Device.Surface();
  const std::size_t PixelBytes = std::min<std::size_t>(Size, kWidth * kHeight * sizeof(std::uint32_t));
  Surface.Clear(0);
  std::memcpy(Surface.Bits(), Data, PixelBytes);
  Device.Convert();
  for (int I = 0; I < kWidth * kHeight; ++I) {
    const std::uint32_t P = Surface.Bits()[I];
    const TCharInfo& C = Cells[I];
    const bool Black = (P & kColourBits) == 0;
    if (Black ? (C.Char != kBlank.Char || C.Attributes != kBlank.Attributes)
              : !IsEntry(C, BasicTable, P) && !IsEntry(C, RefinedTable, P))
      std::abort();
  }
  return 0;
}
