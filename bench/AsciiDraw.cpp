// Convert on a full 80 x 50 picture of gradients and flat shapes, the mix a
// frame of the show holds.
#include "display/AsciiDraw.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace {

void FillTables() {
  // Neighbouring colours share cells, as in generated tables, so that flat
  // and slowly varying areas refine.
  for (std::size_t I = 0; I < kTableEntries; ++I) {
    const std::size_t Cell = (I >> 3) ^ (I >> 10) ^ (I >> 17);
    BasicTable[2 * I] = static_cast<std::uint8_t>(Cell);
    BasicTable[2 * I + 1] = static_cast<std::uint8_t>(Cell >> 8);
    RefinedTable[2 * I] = static_cast<std::uint8_t>(Cell + 1);
    RefinedTable[2 * I + 1] = static_cast<std::uint8_t>(Cell >> 8);
  }
}

void PaintPicture(TEmuSurface& Surface) {
  for (int Y = 0; Y < kConsoleHeight; ++Y) {
    std::uint32_t* Row = Surface.ScanLine(Y);
    for (int X = 0; X < kConsoleWidth; ++X) {
      const auto R = static_cast<std::uint32_t>(X * 255 / 79), G = static_cast<std::uint32_t>(Y * 255 / 49);
      const auto B = static_cast<std::uint32_t>((X + Y) * 2);
      std::uint32_t Pixel = 0xFF000000u | (R << 16) | (G << 8) | B;
      if ((X / 10 + Y / 10) % 3 == 0) Pixel = 0xFFE03020u;  // flat patches
      if ((X * 7 + Y * 3) % 23 == 0) Pixel = 0xFF000000u;   // black specks
      Row[X] = Pixel;
    }
  }
}

void BM_Convert(benchmark::State& State) {
  FillTables();
  std::vector<TCharInfo> Cells(kConsoleCells, TCharInfo{0x20, 0x07});
  TAsciiDevice Device(Cells.data());
  PaintPicture(Device.Surface());
  for (auto _ : State) {
    Device.Convert();
    benchmark::DoNotOptimize(Cells.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kConsoleCells);
}
BENCHMARK(BM_Convert);

}  // namespace
