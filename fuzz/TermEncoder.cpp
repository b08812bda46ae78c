// Frames at terminal sizes and cell widths from outside: every frame the
// encoder writes stays within its size bound, and a frame sent again
// unchanged writes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/TermEncoder.h"

namespace {

int Take16(const std::uint8_t*& Data, std::size_t& Size) {
  if (Size < 2) return 0;
  const int Value = static_cast<std::int16_t>(Data[0] | Data[1] << 8);
  Data += 2;
  Size -= 2;
  return Value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const bool TrueColor = Data[0] & 1, Sync = Data[0] & 2, Repeat = Data[0] & 4;
  ++Data;
  --Size;
  TTermEncoder Encoder(TrueColor ? TColorMode::TrueColor : TColorMode::Ansi16, Sync, Repeat);
  std::vector<TCharInfo> Cells(kConsoleCells, TCharInfo{kBlankGlyph, kBlankAttr});
  // Each round: a size, a cell width, then cells to change, until the data ends.
  while (Size > 0) {
    const int Columns = Take16(Data, Size), Rows = Take16(Data, Size);
    const int CellWidth = Size > 0 ? Data[0] % (TTermEncoder::kMaxCellWidth + 2) : 1;
    if (Size > 0) {
      ++Data;
      --Size;
    }
    Encoder.Resize(Columns, Rows, CellWidth);
    std::size_t Changes = 0;
    if (Size > 0) {
      Changes = Data[0];
      ++Data;
      --Size;
    }
    for (; Changes > 0 && Size >= 4; --Changes) {
      Cells[static_cast<std::size_t>(Data[0] | Data[1] << 8) % Cells.size()] = TCharInfo{Data[2], Data[3]};
      Data += 4;
      Size -= 4;
    }
    if (Encoder.Encode(Cells.data()).size() > TTermEncoder::kMaxFrameBytes) std::abort();
    if (!Encoder.Encode(Cells.data()).empty()) std::abort();
  }
  return 0;
}
