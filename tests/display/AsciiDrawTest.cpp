#include "display/AsciiDraw.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "archive/StreamEx.h"
#include "support/SimdPaths.h"

namespace {

// Entries that tell indices apart, and refined entries that differ from the
// basic ones in both bytes.
std::uint16_t BasicEntry(std::size_t Index) { return static_cast<std::uint16_t>((Index * 40503u) ^ (Index >> 16)); }
std::uint16_t RefinedEntry(std::size_t Index) { return static_cast<std::uint16_t>(BasicEntry(Index) ^ 0x5AA5); }

std::uint16_t Key(const TCharInfo& Cell) {
  return static_cast<std::uint16_t>((Cell.Char & 0xFF) | (Cell.Attributes << 8));
}

void LoadTables() {
  TMemoryStreamEx basic, refined;
  std::vector<std::uint8_t> bytes(kTableBytes);
  for (auto [stream, entry] : {std::pair{&basic, &BasicEntry}, std::pair{&refined, &RefinedEntry}}) {
    for (std::size_t i = 0; i < kTableEntries; ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(entry(i));
      bytes[2 * i + 1] = static_cast<std::uint8_t>(entry(i) >> 8);
    }
    stream->Write(bytes.data(), bytes.size());
    stream->Rewind();
  }
  ASSERT_TRUE(LoadBasicTable(basic));
  ASSERT_TRUE(LoadRefinedTable(refined));
}

class AsciiDevice : public ::testing::Test {
protected:
  static void SetUpTestSuite() { LoadTables(); }

  // A star-field-like background whose character fields carry an upper byte.
  static constexpr TCharInfo kBackground{0x3F2A, 0x0E};

  std::vector<TCharInfo> FCells = std::vector<TCharInfo>(kConsoleCells, kBackground);
  TAsciiDevice FDevice{FCells.data()};

  void Put(int X, int Y, std::uint32_t Pixel) { FDevice.Surface().ScanLine(Y)[X] = Pixel; }
  const TCharInfo& Cell(int X, int Y) const { return FCells[Y * kConsoleWidth + X]; }
};

TEST_F(AsciiDevice, BlackPixelsLeaveTheirCellsAlone) {
  // Every cell equals its neighbours, yet black pixels are not refined either.
  for (std::uint32_t black : {0xFF000000u, 0x00000000u, 0x7F000000u}) {
    FDevice.Surface().Clear(black);
    FDevice.Convert();
    for (const TCharInfo& cell : FCells) {
      ASSERT_EQ(cell.Char, kBackground.Char);
      ASSERT_EQ(cell.Attributes, kBackground.Attributes);
    }
  }
}

TEST_F(AsciiDevice, LonePixelsUseTheBasicEntryOfTheirIndex) {
  FDevice.Surface().Clear(0xFF000000);
  struct TCase {
    std::uint32_t Pixel;
    std::size_t Index;
  } cases[] = {
      {0x00000001, 0},  // not black, every channel below 2
      {0x00FFFFFF, kTableEntries - 1},
      {0xFFFFFFFF, kTableEntries - 1},
      {0x80FFFFFF, kTableEntries - 1},
      // Stored red 0x10, green 0x20, blue 0x30: blue is the top of the index.
      {0x00102030, TableIndex(0x10, 0x20, 0x30)},
      {0xFF112131, TableIndex(0x10, 0x20, 0x30)},
      {0x00FE0002, TableIndex(0xFE, 0x00, 0x02)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    Put(static_cast<int>(2 * i + 1), 2 * static_cast<int>(i % 3) + 1, cases[i].Pixel);
  FDevice.Convert();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCharInfo& cell = Cell(static_cast<int>(2 * i + 1), 2 * static_cast<int>(i % 3) + 1);
    EXPECT_EQ(Key(cell), BasicEntry(cases[i].Index)) << "case " << i;
    EXPECT_EQ(cell.Char & 0xFF00, kBackground.Char & 0xFF00) << "case " << i;
  }
  EXPECT_EQ(TableIndex(0x10, 0x20, 0x30), (0x18u << 14) | (0x10u << 7) | 0x08u);
}

TEST_F(AsciiDevice, FlatSurfaceBecomesACheckerboardFromTheTopLeft) {
  const std::uint32_t pixel = 0xFF406080;
  FDevice.Surface().Clear(SwapRedBlue(pixel));
  FDevice.Convert();
  const std::size_t index = PixelTableIndex(pixel);
  for (int y = 0; y < kConsoleHeight; ++y)
    for (int x = 0; x < kConsoleWidth; ++x)
      ASSERT_EQ(Key(Cell(x, y)), (x + y) % 2 == 0 ? RefinedEntry(index) : BasicEntry(index)) << x << "," << y;
}

TEST_F(AsciiDevice, RefinesInPlaceInsideAnAreaAndKeepsItsBorder) {
  // A 5 x 4 block at (10, 10) on black: the pass sees the cells it already
  // refined on the left and above, the basic ones to the right and below.
  FDevice.Surface().Clear(0xFF000000);
  const std::uint32_t pixel = 0x00C08040;
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 15; ++x) Put(x, y, pixel);
  FDevice.Convert();
  const std::size_t index = PixelTableIndex(pixel);
  const std::vector<std::pair<int, int>> refined = {{11, 11}, {13, 11}, {12, 12}};
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 15; ++x) {
      const bool isRefined = std::find(refined.begin(), refined.end(), std::pair{x, y}) != refined.end();
      EXPECT_EQ(Key(Cell(x, y)), isRefined ? RefinedEntry(index) : BasicEntry(index)) << x << "," << y;
    }
  EXPECT_EQ(Key(Cell(9, 10)), Key(kBackground));
}

TEST_F(AsciiDevice, RefinedEntryComesFromEachPixelsOwnColour) {
  // Two colours whose basic cells match: the cells are equal, so both refine,
  // each from its own index.
  const std::uint32_t a = 0x00204060;
  const std::size_t indexA = PixelTableIndex(a);
  std::size_t indexB = indexA + 1;
  while (BasicEntry(indexB) != BasicEntry(indexA)) ++indexB;
  // Stored pixel of an index: red, green, blue from its low, middle, high bits.
  const std::uint32_t b =
      static_cast<std::uint32_t>(((indexB & 0x7F) << 17) | (((indexB >> 7) & 0x7F) << 9) | ((indexB >> 14) << 1));
  ASSERT_EQ(PixelTableIndex(b), indexB);
  FDevice.Surface().Clear(SwapRedBlue(a));
  for (int y = 0; y < kConsoleHeight; ++y)
    for (int x = 40; x < kConsoleWidth; ++x) Put(x, y, b);
  FDevice.Convert();
  EXPECT_EQ(Key(Cell(38, 0)), RefinedEntry(indexA));
  EXPECT_EQ(Key(Cell(40, 0)), RefinedEntry(indexB));
}

TEST_F(AsciiDevice, GetCellClampsToTheConsole) {
  FCells[0] = TCharInfo{0x1241, 0x1F};
  FCells[kConsoleWidth - 1] = TCharInfo{0x42, 0x2E};
  FCells[kConsoleCells - kConsoleWidth] = TCharInfo{0x43, 0x3D};
  FCells[kConsoleCells - 1] = TCharInfo{0x44, 0x4C};
  struct TCase {
    int X, Y;
    std::uint16_t Cell;
  } cases[] = {
      {0, 0, 0x1F41},   {-1, 0, 0x1F41}, {0, -7, 0x1F41},  {79, 0, 0x2E42},      {80, -1, 0x2E42},
      {-3, 49, 0x3D43}, {0, 50, 0x3D43}, {79, 49, 0x4C44}, {1000, 1000, 0x4C44},
  };
  for (const TCase& c : cases) EXPECT_EQ(FDevice.GetCell(c.X, c.Y), c.Cell) << c.X << "," << c.Y;
}

// The conversion written out: every cell's basic entry, then the refinement
// in reading order, one cell at a time.
void PlainConvert(const TEmuSurface& Surface, std::vector<TCharInfo>& Cells) {
  const auto store = [&](int I, const std::uint8_t* Table) {
    const std::uint8_t* entry = Table + PixelTableIndex(Surface.Bits()[I]) * kTableEntryBytes;
    Cells[I].Char = static_cast<std::uint16_t>((Cells[I].Char & 0xFF00) | entry[0]);
    Cells[I].Attributes = entry[1];
  };
  const auto at = [&](int X, int Y) {
    return Key(Cells[std::clamp(Y, 0, kConsoleHeight - 1) * kConsoleWidth + std::clamp(X, 0, kConsoleWidth - 1)]);
  };
  for (int i = 0; i < kConsoleCells; ++i)
    if (Surface.Bits()[i] & 0xFFFFFF) store(i, BasicTable);
  for (int y = 0; y < kConsoleHeight; ++y)
    for (int x = 0; x < kConsoleWidth; ++x) {
      const std::uint16_t k = at(x, y);
      if ((Surface.Bits()[y * kConsoleWidth + x] & 0xFFFFFF) && at(x - 1, y) == k && at(x + 1, y) == k &&
          at(x, y - 1) == k && at(x, y + 1) == k)
        store(y * kConsoleWidth + x, RefinedTable);
    }
}

// Random pictures of flat patches, noise and black holes over random cells,
// with tables of few distinct entries (so that neighbours often match and
// some refined entries equal basic ones): both paths convert exactly as the
// plain passes do.
TEST(AsciiDrawConvert, BothPathsAreThePlainPasses) {
  const std::vector<std::uint8_t> basic(BasicTable, BasicTable + kTableBytes),
      refined(RefinedTable, RefinedTable + kTableBytes);
  std::mt19937 engine(22);
  const auto rng = [&] { return static_cast<std::uint32_t>(engine()); };
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    const std::uint32_t b = rng() % 6, r = rng() % 8;
    BasicTable[2 * i] = static_cast<std::uint8_t>(0xB0 + b);
    BasicTable[2 * i + 1] = static_cast<std::uint8_t>(b < 3 ? 0x07 : 0x70);
    RefinedTable[2 * i] = static_cast<std::uint8_t>(0xB0 + r);
    RefinedTable[2 * i + 1] = static_cast<std::uint8_t>(r < 4 ? 0x07 : 0x1F);
  }
  std::vector<TCharInfo> cells(kConsoleCells), want(kConsoleCells);
  TAsciiDevice device(cells.data());
  TEmuSurface& surface = device.Surface();
  for (bool sse : kBothPaths) {
    SCOPED_TRACE(sse ? "SSE2 path" : "portable path");
    TSimdPaths path(sse);
    for (int n = 0; n < 1500; ++n) {
      const std::uint32_t flat = rng(), speckle = rng() % 4;
      for (int i = 0; i < kConsoleCells; ++i) {
        const int x = i % kConsoleWidth, y = i / kConsoleWidth;
        std::uint32_t pixel = ((x / (1 + n % 7) + y / (1 + n % 5)) % 3) ? flat : static_cast<std::uint32_t>(rng());
        if (rng() % 16 < speckle) pixel = static_cast<std::uint32_t>(rng());
        if (rng() % 16 < speckle) pixel &= 0xFF000000u;
        surface.Bits()[i] = pixel;
        cells[i] = rng() % 4 ? TCharInfo{static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng())}
                             : TCharInfo{static_cast<std::uint16_t>(0xB0 + rng() % 6), 0x07};
      }
      want = cells;
      PlainConvert(surface, want);
      device.Convert();
      for (int i = 0; i < kConsoleCells; ++i)
        ASSERT_TRUE(cells[i].Char == want[i].Char && cells[i].Attributes == want[i].Attributes)
            << "picture " << n << " cell " << i % kConsoleWidth << "," << i / kConsoleWidth;
    }
  }
  std::copy(basic.begin(), basic.end(), BasicTable);
  std::copy(refined.begin(), refined.end(), RefinedTable);
}

TEST(AsciiDrawTables, LoadersReadExactlyOneTable) {
  TMemoryStreamEx stream;
  std::vector<std::uint8_t> bytes(kTableBytes + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  stream.Write(bytes.data(), bytes.size());
  stream.Rewind();
  ASSERT_TRUE(LoadBasicTable(stream));
  EXPECT_EQ(stream.Position(), kTableBytes);
  EXPECT_EQ(BasicTable[0], bytes[0]);
  EXPECT_EQ(BasicTable[kTableBytes - 1], bytes[kTableBytes - 1]);

  // One byte short: false, and what was read stays.
  TMemoryStreamEx shorter;
  shorter.Write(bytes.data() + 1, kTableBytes - 1);
  shorter.Rewind();
  EXPECT_FALSE(LoadRefinedTable(shorter));
  EXPECT_EQ(RefinedTable[0], bytes[1]);
  EXPECT_EQ(RefinedTable[kTableBytes - 2], bytes[kTableBytes - 1]);

  // Reading starts at the stream's position.
  stream.Seek(2);
  EXPECT_FALSE(LoadBasicTable(stream));
  TMemoryStreamEx empty;
  EXPECT_FALSE(LoadBasicTable(empty));
  LoadTables();
}

}  // namespace
