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
  TMemoryStreamEx Basic, Refined;
  std::vector<std::uint8_t> Bytes(kTableBytes);
  for (auto [Stream, Entry] : {std::pair{&Basic, &BasicEntry}, std::pair{&Refined, &RefinedEntry}}) {
    for (std::size_t I = 0; I < kTableEntries; ++I) {
      Bytes[2 * I] = static_cast<std::uint8_t>(Entry(I));
      Bytes[2 * I + 1] = static_cast<std::uint8_t>(Entry(I) >> 8);
    }
    Stream->Write(Bytes.data(), Bytes.size());
    Stream->Rewind();
  }
  ASSERT_TRUE(LoadBasicTable(Basic));
  ASSERT_TRUE(LoadRefinedTable(Refined));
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
  for (std::uint32_t Black : {0xFF000000u, 0x00000000u, 0x7F000000u}) {
    FDevice.Surface().Clear(Black);
    FDevice.Convert();
    for (const TCharInfo& Cell : FCells) {
      ASSERT_EQ(Cell.Char, kBackground.Char);
      ASSERT_EQ(Cell.Attributes, kBackground.Attributes);
    }
  }
}

TEST_F(AsciiDevice, LonePixelsUseTheBasicEntryOfTheirIndex) {
  FDevice.Surface().Clear(0xFF000000);
  struct TCase {
    std::uint32_t Pixel;
    std::size_t Index;
  } Cases[] = {
      {0x00000001, 0},  // not black, every channel below 2
      {0x00FFFFFF, kTableEntries - 1},
      {0xFFFFFFFF, kTableEntries - 1},
      {0x80FFFFFF, kTableEntries - 1},
      // Stored red 0x10, green 0x20, blue 0x30: blue is the top of the index.
      {0x00102030, TableIndex(0x10, 0x20, 0x30)},
      {0xFF112131, TableIndex(0x10, 0x20, 0x30)},
      {0x00FE0002, TableIndex(0xFE, 0x00, 0x02)},
  };
  for (std::size_t I = 0; I < std::size(Cases); ++I)
    Put(static_cast<int>(2 * I + 1), 2 * static_cast<int>(I % 3) + 1, Cases[I].Pixel);
  FDevice.Convert();
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    const TCharInfo& Shown = Cell(static_cast<int>(2 * I + 1), 2 * static_cast<int>(I % 3) + 1);
    EXPECT_EQ(Key(Shown), BasicEntry(Cases[I].Index)) << "case " << I;
    EXPECT_EQ(Shown.Char & 0xFF00, kBackground.Char & 0xFF00) << "case " << I;
  }
  EXPECT_EQ(TableIndex(0x10, 0x20, 0x30), (0x18u << 14) | (0x10u << 7) | 0x08u);
}

TEST_F(AsciiDevice, FlatSurfaceBecomesACheckerboardFromTheTopLeft) {
  const std::uint32_t Pixel = 0xFF406080;
  FDevice.Surface().Clear(SwapRedBlue(Pixel));
  FDevice.Convert();
  const std::size_t Index = PixelTableIndex(Pixel);
  for (int Y = 0; Y < kConsoleHeight; ++Y)
    for (int X = 0; X < kConsoleWidth; ++X)
      ASSERT_EQ(Key(Cell(X, Y)), (X + Y) % 2 == 0 ? RefinedEntry(Index) : BasicEntry(Index)) << X << "," << Y;
}

TEST_F(AsciiDevice, RefinesInPlaceInsideAnAreaAndKeepsItsBorder) {
  // A 5 x 4 block at (10, 10) on black: the pass sees the cells it already
  // refined on the left and above, the basic ones to the right and below.
  FDevice.Surface().Clear(0xFF000000);
  const std::uint32_t Pixel = 0x00C08040;
  for (int Y = 10; Y < 14; ++Y)
    for (int X = 10; X < 15; ++X) Put(X, Y, Pixel);
  FDevice.Convert();
  const std::size_t Index = PixelTableIndex(Pixel);
  const std::vector<std::pair<int, int>> Refined = {{11, 11}, {13, 11}, {12, 12}};
  for (int Y = 10; Y < 14; ++Y)
    for (int X = 10; X < 15; ++X) {
      const bool IsRefined = std::find(Refined.begin(), Refined.end(), std::pair{X, Y}) != Refined.end();
      EXPECT_EQ(Key(Cell(X, Y)), IsRefined ? RefinedEntry(Index) : BasicEntry(Index)) << X << "," << Y;
    }
  EXPECT_EQ(Key(Cell(9, 10)), Key(kBackground));
}

TEST_F(AsciiDevice, RefinedEntryComesFromEachPixelsOwnColour) {
  // Two colours whose basic cells match: the cells are equal, so both refine,
  // each from its own index.
  const std::uint32_t A = 0x00204060;
  const std::size_t IndexA = PixelTableIndex(A);
  std::size_t IndexB = IndexA + 1;
  while (BasicEntry(IndexB) != BasicEntry(IndexA)) ++IndexB;
  // Stored pixel of an index: red, green, blue from its low, middle, high bits.
  const std::uint32_t B =
      static_cast<std::uint32_t>(((IndexB & 0x7F) << 17) | (((IndexB >> 7) & 0x7F) << 9) | ((IndexB >> 14) << 1));
  ASSERT_EQ(PixelTableIndex(B), IndexB);
  FDevice.Surface().Clear(SwapRedBlue(A));
  for (int Y = 0; Y < kConsoleHeight; ++Y)
    for (int X = 40; X < kConsoleWidth; ++X) Put(X, Y, B);
  FDevice.Convert();
  EXPECT_EQ(Key(Cell(38, 0)), RefinedEntry(IndexA));
  EXPECT_EQ(Key(Cell(40, 0)), RefinedEntry(IndexB));
}

TEST_F(AsciiDevice, GetCellClampsToTheConsole) {
  FCells[0] = TCharInfo{0x1241, 0x1F};
  FCells[kConsoleWidth - 1] = TCharInfo{0x42, 0x2E};
  FCells[kConsoleCells - kConsoleWidth] = TCharInfo{0x43, 0x3D};
  FCells[kConsoleCells - 1] = TCharInfo{0x44, 0x4C};
  struct TCase {
    int X, Y;
    std::uint16_t Cell;
  } Cases[] = {
      {0, 0, 0x1F41},   {-1, 0, 0x1F41}, {0, -7, 0x1F41},  {79, 0, 0x2E42},      {80, -1, 0x2E42},
      {-3, 49, 0x3D43}, {0, 50, 0x3D43}, {79, 49, 0x4C44}, {1000, 1000, 0x4C44},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FDevice.GetCell(C.X, C.Y), C.Cell) << C.X << "," << C.Y;
}

// The conversion written out: every cell's basic entry, then the refinement
// in reading order, one cell at a time.
void PlainConvert(const TEmuSurface& Surface, std::vector<TCharInfo>& Cells) {
  const auto Store = [&](int I, const std::uint8_t* Table) {
    const std::uint8_t* Entry = Table + PixelTableIndex(Surface.Bits()[I]) * kTableEntryBytes;
    Cells[I].Char = static_cast<std::uint16_t>((Cells[I].Char & 0xFF00) | Entry[0]);
    Cells[I].Attributes = Entry[1];
  };
  const auto At = [&](int X, int Y) {
    return Key(Cells[std::clamp(Y, 0, kConsoleHeight - 1) * kConsoleWidth + std::clamp(X, 0, kConsoleWidth - 1)]);
  };
  for (int I = 0; I < kConsoleCells; ++I)
    if (Surface.Bits()[I] & 0xFFFFFF) Store(I, BasicTable);
  for (int Y = 0; Y < kConsoleHeight; ++Y)
    for (int X = 0; X < kConsoleWidth; ++X) {
      const std::uint16_t K = At(X, Y);
      if ((Surface.Bits()[Y * kConsoleWidth + X] & 0xFFFFFF) && At(X - 1, Y) == K && At(X + 1, Y) == K &&
          At(X, Y - 1) == K && At(X, Y + 1) == K)
        Store(Y * kConsoleWidth + X, RefinedTable);
    }
}

// Random pictures of flat patches, noise and black holes over random cells,
// with tables of few distinct entries (so that neighbours often match and
// some refined entries equal basic ones): both paths convert exactly as the
// plain passes do.
class AsciiDrawConvert : public TSimdPathTest {
  // The global tables come back however the test ends.
  struct TSavedTables {
    std::vector<std::uint8_t> Basic{BasicTable, BasicTable + kTableBytes};
    std::vector<std::uint8_t> Refined{RefinedTable, RefinedTable + kTableBytes};
    ~TSavedTables() {
      std::copy(Basic.begin(), Basic.end(), BasicTable);
      std::copy(Refined.begin(), Refined.end(), RefinedTable);
    }
  } FSaved;
};

TEST_P(AsciiDrawConvert, IsThePlainPasses) {
  std::mt19937 Engine(22);
  const auto Rng = [&] { return static_cast<std::uint32_t>(Engine()); };
  for (std::size_t I = 0; I < kTableEntries; ++I) {
    const std::uint32_t B = Rng() % 6, R = Rng() % 8;
    BasicTable[2 * I] = static_cast<std::uint8_t>(0xB0 + B);
    BasicTable[2 * I + 1] = static_cast<std::uint8_t>(B < 3 ? 0x07 : 0x70);
    RefinedTable[2 * I] = static_cast<std::uint8_t>(0xB0 + R);
    RefinedTable[2 * I + 1] = static_cast<std::uint8_t>(R < 4 ? 0x07 : 0x1F);
  }
  std::vector<TCharInfo> Cells(kConsoleCells), Want(kConsoleCells);
  TAsciiDevice Device(Cells.data());
  TEmuSurface& Surface = Device.Surface();
  for (int N = 0; N < 1500; ++N) {
    const std::uint32_t Flat = Rng(), Speckle = Rng() % 4;
    for (int I = 0; I < kConsoleCells; ++I) {
      const int X = I % kConsoleWidth, Y = I / kConsoleWidth;
      std::uint32_t Pixel = ((X / (1 + N % 7) + Y / (1 + N % 5)) % 3) ? Flat : static_cast<std::uint32_t>(Rng());
      if (Rng() % 16 < Speckle) Pixel = static_cast<std::uint32_t>(Rng());
      if (Rng() % 16 < Speckle) Pixel &= 0xFF000000u;
      Surface.Bits()[I] = Pixel;
      Cells[I] = Rng() % 4 ? TCharInfo{static_cast<std::uint16_t>(Rng()), static_cast<std::uint16_t>(Rng())}
                           : TCharInfo{static_cast<std::uint16_t>(0xB0 + Rng() % 6), 0x07};
    }
    Want = Cells;
    PlainConvert(Surface, Want);
    Device.Convert();
    for (int I = 0; I < kConsoleCells; ++I)
      ASSERT_TRUE(Cells[I].Char == Want[I].Char && Cells[I].Attributes == Want[I].Attributes)
          << "picture " << N << " cell " << I % kConsoleWidth << "," << I / kConsoleWidth;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, AsciiDrawConvert, ::testing::ValuesIn(kBothPaths), SimdPathName);

TEST(AsciiDrawTables, LoadersReadExactlyOneTable) {
  TMemoryStreamEx Stream;
  std::vector<std::uint8_t> Bytes(kTableBytes + 1);
  for (std::size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<std::uint8_t>(I * 7 + 1);
  Stream.Write(Bytes.data(), Bytes.size());
  Stream.Rewind();
  ASSERT_TRUE(LoadBasicTable(Stream));
  EXPECT_EQ(Stream.Position(), kTableBytes);
  EXPECT_EQ(BasicTable[0], Bytes[0]);
  EXPECT_EQ(BasicTable[kTableBytes - 1], Bytes[kTableBytes - 1]);

  // One byte short: false, and what was read stays.
  TMemoryStreamEx Shorter;
  Shorter.Write(Bytes.data() + 1, kTableBytes - 1);
  Shorter.Rewind();
  EXPECT_FALSE(LoadRefinedTable(Shorter));
  EXPECT_EQ(RefinedTable[0], Bytes[1]);
  EXPECT_EQ(RefinedTable[kTableBytes - 2], Bytes[kTableBytes - 1]);

  // Reading starts at the stream's position.
  Stream.Seek(2);
  EXPECT_FALSE(LoadBasicTable(Stream));
  TMemoryStreamEx Empty;
  EXPECT_FALSE(LoadBasicTable(Empty));
  LoadTables();
}

}  // namespace
