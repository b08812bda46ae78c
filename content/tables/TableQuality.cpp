#include "tables/TableQuality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

#include "display/AsciiDraw.h"
#include "tables/ColourModel.h"

namespace {

// Covers every value of a one-byte glyph code, so table bytes index the arrays directly.
constexpr int kGlyphCodes = 256;
constexpr int kColourMask = 0x0F;
constexpr int kBackShift = 4;
constexpr double kPercentile = 0.95;

TErrorFigures Summarise(std::vector<float>& Errors) {
  const double Sum = std::accumulate(Errors.begin(), Errors.end(), 0.0);
  // Nearest rank: the smallest error that at least 95 % of colours reach.
  const auto Rank = static_cast<std::size_t>(std::ceil(kPercentile * static_cast<double>(Errors.size()))) - 1;
  std::nth_element(Errors.begin(), Errors.begin() + static_cast<std::ptrdiff_t>(Rank), Errors.end());
  return {Sum / static_cast<double>(Errors.size()), Errors[Rank]};
}

}  // namespace

bool MeasureTableQuality(const std::vector<TGlyphCoverage>& Glyphs, const std::uint8_t* Basic,
                         const std::uint8_t* Refined, TTableQuality& Quality, std::string& Error) {
  std::array<std::optional<double>, kGlyphCodes> Coverage;
  std::array<std::size_t, kGlyphCodes> Slot{};
  for (std::size_t G = 0; G < Glyphs.size(); ++G) {
    Coverage[Glyphs[G].Code] = Glyphs[G].Coverage;
    Slot[Glyphs[G].Code] = G;
  }
  const auto Blank =
      std::find_if(Glyphs.begin(), Glyphs.end(), [](const TGlyphCoverage& G) { return G.Coverage == 0.0; });
  // Colours at full coverage look like the full block, which is what the
  // yardstick draws.
  const auto& Palette = LinearPalette();
  std::array<TOkLab, kPaletteColours> PaletteLab;
  for (int C = 0; C < kPaletteColours; ++C) PaletteLab[C] = LinearToOkLab(Palette[C]);

  auto LookOf = [&](const std::uint8_t* Entry, TLinearRgb& Look) {
    const auto& Share = Coverage[Entry[0]];
    if (!Share) return false;
    Look = MixLinear(Palette[Entry[1] & kColourMask], Palette[(Entry[1] >> kBackShift) & kColourMask], *Share);
    return true;
  };

  std::vector<std::size_t> BasicLooks(Glyphs.size()), RefinedLooks(Glyphs.size());
  auto CountLook = [&](const std::uint8_t* Entry, std::vector<std::size_t>& Counts) {
    const bool Solid = (Entry[1] & kColourMask) == (Entry[1] >> kBackShift) && Blank != Glyphs.end();
    ++Counts[Solid ? static_cast<std::size_t>(Blank - Glyphs.begin()) : Slot[Entry[0]]];
  };
  std::size_t RefinedCount = 0;
  std::vector<float> BasicErrors(kTableEntries), PairErrors(kTableEntries), BaselineErrors(kTableEntries), Contrasts;
  for (std::size_t Index = 0; Index < kTableEntries; ++Index) {
    const TOkLab Target = LinearToOkLab(IndexCentre(Index));
    const std::uint8_t* BasicEntry = Basic + Index * kTableEntryBytes;
    const std::uint8_t* RefinedEntry = Refined + Index * kTableEntryBytes;
    RefinedCount += BasicEntry[0] != RefinedEntry[0] || BasicEntry[1] != RefinedEntry[1];
    TLinearRgb BasicColour, RefinedColour;
    if (!LookOf(BasicEntry, BasicColour) || !LookOf(RefinedEntry, RefinedColour)) {
      Error = "a table entry uses a glyph of unknown coverage";
      return false;
    }
    CountLook(BasicEntry, BasicLooks);
    CountLook(RefinedEntry, RefinedLooks);
    const TOkLab BasicLab = LinearToOkLab(BasicColour);
    BasicErrors[Index] = static_cast<float>(DeltaE(BasicLab, Target));
    if (IsDark(Target) || IsNearlyGrey(Target))
      Contrasts.push_back(static_cast<float>(DeltaE(BasicLab, LinearToOkLab(RefinedColour))));
    PairErrors[Index] = static_cast<float>(DeltaE(LinearToOkLab(MixLinear(BasicColour, RefinedColour, 0.5)), Target));
    double Nearest = INFINITY;
    for (const TOkLab& Colour : PaletteLab) Nearest = std::min(Nearest, DeltaE(Colour, Target));
    BaselineErrors[Index] = static_cast<float>(Nearest);
  }
  auto Shares = [](const std::vector<std::size_t>& Counts) {
    std::vector<double> S;
    for (std::size_t C : Counts) S.push_back(static_cast<double>(C) / static_cast<double>(kTableEntries));
    return S;
  };
  Quality = {Summarise(BasicErrors),
             Summarise(PairErrors),
             Summarise(BaselineErrors),
             Summarise(Contrasts),
             static_cast<double>(RefinedCount) / static_cast<double>(kTableEntries),
             Shares(BasicLooks),
             Shares(RefinedLooks)};
  return true;
}
