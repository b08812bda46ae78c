// How closely a pair of tables reproduces every colour of the index cube, under
// the same cell model as the builder: delta E (OKLab x 100) at each index's
// cube centre, for the basic cells, the basic/refined checkerboard and, as a
// yardstick, the nearest palette colour drawn as a full block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/AsciiTables.h"

struct TErrorFigures {
  double Mean = 0;
  double P95 = 0;
};

struct TTableQuality {
  TErrorFigures Basic;
  TErrorFigures Checkerboard;
  TErrorFigures Baseline;
  // Over the dark and nearly grey colours, how far the refined look lies
  // from the basic one: the strength of the checkerboard's pattern.
  TErrorFigures DarkPairContrast;
  // Share of colours whose refined cell differs from the basic one.
  double RefinedShare = 0;
  // Share of colours drawn with each glyph, in the order of Glyphs; a solid
  // colour counts as a blank whatever its glyph.
  std::vector<double> BasicLooks, RefinedLooks;
};

// Tables of kTableBytes each. Fails when an entry uses a glyph outside Glyphs.
[[nodiscard]] bool MeasureTableQuality(const std::vector<TGlyphCoverage>& Glyphs, const std::uint8_t* Basic,
                                       const std::uint8_t* Refined, TTableQuality& Quality, std::string& Error);
