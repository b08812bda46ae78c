#include "tables/TableQuality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

#include "display/AsciiDraw.h"
#include "tables/ColourModel.h"

namespace {

constexpr int kGlyphCodes = 256;
constexpr int kColourMask = 0x0F;
constexpr int kBackShift = 4;
constexpr double kPercentile = 0.95;

TErrorFigures Summarise(std::vector<float>& Errors) {
  const double sum = std::accumulate(Errors.begin(), Errors.end(), 0.0);
  // Nearest rank: the smallest error that at least 95 % of colours reach.
  const auto rank = static_cast<std::size_t>(std::ceil(kPercentile * static_cast<double>(Errors.size()))) - 1;
  std::nth_element(Errors.begin(), Errors.begin() + static_cast<std::ptrdiff_t>(rank), Errors.end());
  return {sum / static_cast<double>(Errors.size()), Errors[rank]};
}

}  // namespace

bool MeasureTableQuality(const std::vector<TGlyphCoverage>& Glyphs, const std::uint8_t* Basic,
                         const std::uint8_t* Refined, TTableQuality& Quality, std::string& Error) {
  std::array<std::optional<double>, kGlyphCodes> coverage;
  std::array<std::size_t, kGlyphCodes> slot{};
  for (std::size_t g = 0; g < Glyphs.size(); ++g) {
    coverage[Glyphs[g].Code] = Glyphs[g].Coverage;
    slot[Glyphs[g].Code] = g;
  }
  const auto blank =
      std::find_if(Glyphs.begin(), Glyphs.end(), [](const TGlyphCoverage& G) { return G.Coverage == 0.0; });
  // Colours at full coverage look like the full block, which is what the
  // yardstick draws.
  const auto& palette = LinearPalette();
  std::array<TOkLab, kPaletteColours> paletteLab;
  for (int c = 0; c < kPaletteColours; ++c) paletteLab[c] = LinearToOkLab(palette[c]);

  auto look = [&](const std::uint8_t* Entry, TLinearRgb& Look) {
    const auto& share = coverage[Entry[0]];
    if (!share) return false;
    Look = MixLinear(palette[Entry[1] & kColourMask], palette[(Entry[1] >> kBackShift) & kColourMask], *share);
    return true;
  };

  std::vector<std::size_t> basicLooks(Glyphs.size()), refinedLooks(Glyphs.size());
  auto countLook = [&](const std::uint8_t* Entry, std::vector<std::size_t>& Counts) {
    const bool solid = (Entry[1] & kColourMask) == (Entry[1] >> kBackShift) && blank != Glyphs.end();
    ++Counts[solid ? static_cast<std::size_t>(blank - Glyphs.begin()) : slot[Entry[0]]];
  };
  std::size_t refinedCount = 0;
  std::vector<float> basicErrors(kTableEntries), pairErrors(kTableEntries), baselineErrors(kTableEntries);
  for (std::size_t index = 0; index < kTableEntries; ++index) {
    const TOkLab target = LinearToOkLab(IndexCentre(index));
    const std::uint8_t* basicEntry = Basic + index * kTableEntryBytes;
    const std::uint8_t* refinedEntry = Refined + index * kTableEntryBytes;
    refinedCount += basicEntry[0] != refinedEntry[0] || basicEntry[1] != refinedEntry[1];
    TLinearRgb basic, refined;
    if (!look(basicEntry, basic) || !look(refinedEntry, refined)) {
      Error = "a table entry uses a glyph of unknown coverage";
      return false;
    }
    countLook(basicEntry, basicLooks);
    countLook(refinedEntry, refinedLooks);
    basicErrors[index] = static_cast<float>(DeltaE(LinearToOkLab(basic), target));
    pairErrors[index] = static_cast<float>(DeltaE(LinearToOkLab(MixLinear(basic, refined, 0.5)), target));
    double nearest = INFINITY;
    for (const TOkLab& colour : paletteLab) nearest = std::min(nearest, DeltaE(colour, target));
    baselineErrors[index] = static_cast<float>(nearest);
  }
  auto shares = [](const std::vector<std::size_t>& Counts) {
    std::vector<double> s;
    for (std::size_t c : Counts) s.push_back(static_cast<double>(c) / static_cast<double>(kTableEntries));
    return s;
  };
  Quality = {Summarise(basicErrors),    Summarise(pairErrors),
             Summarise(baselineErrors), static_cast<double>(refinedCount) / static_cast<double>(kTableEntries),
             shares(basicLooks),        shares(refinedLooks)};
  return true;
}
