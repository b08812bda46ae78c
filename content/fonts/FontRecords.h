// The three font records of the content archive, rasterised from outline
// fonts with antialiasing into alpha-only glyph sheets (one cell per glyph,
// every cell the size of the largest glyph box, baselines aligned).
// Deterministic: the same font files give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fonts {

// Debian's fonts-dejavu-core and fonts-dejavu-extra.
inline constexpr const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kCondensedBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

inline constexpr int kFirstCode = 32;
inline constexpr int kLastCode = 126;
inline constexpr int kSheetColumns = 16;

struct TFontSource {
  std::string Key;
  std::string File;
  int PixelSize = 0;       // the em size handed to the rasteriser
  int WidthPercent = 100;  // horizontal em as a share of PixelSize: narrows the face, not its height
  int SpaceAdvance = 0;    // pen step of ' ' in pixels, in place of the face's own
};

// Title (drawn with a shadow), dates, scroller: the archive order makes the
// font indices 0, 1, 2.
std::vector<TFontSource> DemoFonts();

// Throws std::runtime_error when a font file cannot be read or lacks a glyph.
std::vector<std::uint8_t> BuildFontRecord(const TFontSource& Source);

}  // namespace fonts

// Archive key and record bytes of every font, in font-index order.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> BuildFontRecords();
