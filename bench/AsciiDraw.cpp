// Convert on a full 80 x 50 picture of gradients and flat shapes, the mix a
// frame of the show holds.
#include "display/AsciiDraw.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace {

void FillTables() {
  // Neighbouring colours share cells, as in generated tables, so that flat
  // and slowly varying areas refine.
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    const std::size_t cell = (i >> 3) ^ (i >> 10) ^ (i >> 17);
    BasicTable[2 * i] = static_cast<std::uint8_t>(cell);
    BasicTable[2 * i + 1] = static_cast<std::uint8_t>(cell >> 8);
    RefinedTable[2 * i] = static_cast<std::uint8_t>(cell + 1);
    RefinedTable[2 * i + 1] = static_cast<std::uint8_t>(cell >> 8);
  }
}

void PaintPicture(TEmuSurface& Surface) {
  for (int y = 0; y < kConsoleHeight; ++y) {
    std::uint32_t* row = Surface.ScanLine(y);
    for (int x = 0; x < kConsoleWidth; ++x) {
      const auto r = static_cast<std::uint32_t>(x * 255 / 79), g = static_cast<std::uint32_t>(y * 255 / 49);
      const auto b = static_cast<std::uint32_t>((x + y) * 2);
      std::uint32_t pixel = 0xFF000000u | (r << 16) | (g << 8) | b;
      if ((x / 10 + y / 10) % 3 == 0) pixel = 0xFFE03020u;  // flat patches
      if ((x * 7 + y * 3) % 23 == 0) pixel = 0xFF000000u;   // black specks
      row[x] = pixel;
    }
  }
}

void BM_Convert(benchmark::State& State) {
  FillTables();
  std::vector<TCharInfo> cells(kConsoleCells, TCharInfo{0x20, 0x07});
  TAsciiDevice device(cells.data());
  PaintPicture(device.Surface());
  for (auto _ : State) {
    device.Convert();
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kConsoleCells);
}
BENCHMARK(BM_Convert);

}  // namespace
