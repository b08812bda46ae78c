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
  TMemoryStreamEx s;
  WriteInt32(s, F.First);
  WriteInt32(s, 77);
  WriteInt32(s, -1);
  WriteInt32(s, static_cast<std::int32_t>(F.Advances.size()));
  for (std::size_t i = 0; i < F.Advances.size(); ++i) {
    WriteInt32(s, F.Advances[i]);
    WriteInt32(s, static_cast<std::int32_t>(100 + i));
  }
  const int cells = static_cast<int>(F.Advances.size());
  const std::uint8_t format = pfA8;
  s.Write(&format, 1);
  WriteInt32(s, F.CellWidth);
  WriteInt32(s, F.CellHeight);
  const std::uint8_t skipped[12] = {};
  s.Write(skipped, sizeof skipped);
  WriteInt32(s, F.CellWidth * cells);
  WriteInt32(s, F.CellHeight);
  WriteInt32(s, 1);
  for (int y = 0; y < F.CellHeight; ++y)
    for (int x = 0; x < F.CellWidth * cells; ++x) {
      const std::uint8_t a = F.FullCells || x % F.CellWidth == x / F.CellWidth ? 255 : 0;
      s.Write(&a, 1);
    }
  return TBytes(s.Bytes(), s.Bytes() + s.Size());
}

inline void LoadFont(TEmuFont& Font, const TBytes& Record) {
  TMemoryStreamEx s;
  s.Write(Record.data(), Record.size());
  s.Rewind();
  ASSERT_TRUE(Font.LoadFromStream(s));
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
