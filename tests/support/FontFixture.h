// Small font records for the text tests: glyph g of the sheet is opaque in
// column g of its cell only (so each glyph's place shows), and the global
// font list is swapped in for a test and restored after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/StreamEx.h"
#include "raster/KestrixDef.h"
#include "text/EmuFonts.h"

using TBytes = std::vector<std::uint8_t>;

struct TFontFixture {
  std::int32_t First = 'A';
  std::vector<std::int32_t> Advances{3, 5, 4};
  int CellWidth = 5;
  int CellHeight = 4;
  bool FullCells = false;  // every texel opaque instead of one column
};

inline TBytes MakeFontRecord(const TFontFixture& F) {
  TMemoryStreamEx S;
  WriteInt32(S, F.First);
  WriteInt32(S, 77);
  WriteInt32(S, -1);
  WriteInt32(S, static_cast<std::int32_t>(F.Advances.size()));
  for (std::size_t I = 0; I < F.Advances.size(); ++I) {
    WriteInt32(S, F.Advances[I]);
    WriteInt32(S, static_cast<std::int32_t>(100 + I));
  }
  const int Cells = static_cast<int>(F.Advances.size());
  const std::uint8_t Format = pfA8;
  S.Write(&Format, 1);
  WriteInt32(S, F.CellWidth);
  WriteInt32(S, F.CellHeight);
  const std::uint8_t Skipped[12] = {};
  S.Write(Skipped, sizeof Skipped);
  WriteInt32(S, F.CellWidth * Cells);
  WriteInt32(S, F.CellHeight);
  WriteInt32(S, 1);
  for (int Y = 0; Y < F.CellHeight; ++Y)
    for (int X = 0; X < F.CellWidth * Cells; ++X) {
      const std::uint8_t A = F.FullCells || X % F.CellWidth == X / F.CellWidth ? 255 : 0;
      S.Write(&A, 1);
    }
  return TBytes(S.Bytes(), S.Bytes() + S.Size());
}

inline void LoadFont(TEmuFont& Font, const TBytes& Record) {
  TMemoryStreamEx S;
  S.Write(Record.data(), Record.size());
  S.Rewind();
  ASSERT_TRUE(Font.LoadFromStream(S));
}

// Publishes its own font list as Fonts for the test's lifetime.
class TScopedFonts {
public:
  TScopedFonts() : FSaved(Fonts) { Fonts = &FList; }
  ~TScopedFonts() { Fonts = FSaved; }
  TScopedFonts(const TScopedFonts&) = delete;
  TScopedFonts& operator=(const TScopedFonts&) = delete;
  TEmuFonts& List() { return FList; }

private:
  TEmuFonts FList;
  TEmuFonts* FSaved;
};
