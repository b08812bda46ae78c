// Builds the basic and refined conversion tables from the ink coverage of a
// console font's block glyphs. Basic: the cell that looks nearest each colour.
// Refined: the cell whose checkerboard with the basic cell looks nearest, or the
// basic cell where no cell does better; for dark and grey colours, nearness
// is traded against a calm pair. A half block draws a flat colour as a
// stripe per cell row where terminals blend shades smoothly, so it is taken
// only where it is clearly nearer than every shade. Deterministic for a given font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPsfFont;

// Debian console-data's 8 x 16 font: code-page-437 order with a Unicode table.
constexpr const char* kTableFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// A glyph the tables may use and the share of its cell that is ink.
struct TGlyphCoverage {
  std::uint8_t Code;
  double Coverage;
  bool Striped = false;  // a half block
};

// Distances in OKLab x 100 (delta E): looks closer than kTieMargin to the best
// count as equally good, and the calmest of them wins (far below a visible
// difference); a half block must beat the best shade look by kStripeMargin.
constexpr double kTieMargin = 0.25;
constexpr double kStripeMargin = 1.0;
// Dark and nearly grey colours weigh how far their refined look lies from
// the basic one by these against how near the checkerboard comes to them;
// a grey's pattern shows as tints, so it weighs more.
constexpr double kDarkCalmWeight = 0.25;
constexpr double kGreyCalmWeight = 0.5;

// "light shade", "upper half" and the like; "glyph" for a code it does not know.
const char* GlyphName(std::uint8_t Code);

// The blank, the shades, the full and half blocks, found through the font's
// Unicode table (by code position when it has none). Glyphs whose coverage
// repeats an earlier one's, or its complement, are left out.
[[nodiscard]] bool MeasureCoverage(const TPsfFont& Font, std::vector<TGlyphCoverage>& Glyphs, std::string& Error);

// Each table kTableBytes in the device's layout.
void BuildAsciiTables(const std::vector<TGlyphCoverage>& Glyphs, std::vector<std::uint8_t>& Basic,
                      std::vector<std::uint8_t>& Refined);
[[nodiscard]] bool BuildAsciiTables(const std::string& FontPath, std::vector<std::uint8_t>& Basic,
                                    std::vector<std::uint8_t>& Refined, std::string& Error);
