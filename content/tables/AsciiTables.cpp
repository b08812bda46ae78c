#include "tables/AsciiTables.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <tuple>

#include "common/Psf.h"
#include "display/AsciiDraw.h"
#include "tables/ColourModel.h"

namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr int kBackShift = 4;
// Two are enough for the build-time budget; more only contend on shared machines.
constexpr unsigned kMaxThreads = 4;

struct TCandidateGlyph {
  std::uint8_t Code;
  char32_t CodePoint;
  bool Striped;
  const char* Name;
};
// In order of preference where two give the same look.
constexpr TCandidateGlyph kCandidateGlyphs[] = {
    {0x20, U' ', false, "blank"},
    {0xDB, U'\u2588', false, "full block"},
    {0xB0, U'\u2591', false, "light shade"},
    {0xB2, U'\u2593', false, "dark shade"},
    {0xB1, U'\u2592', false, "medium shade"},
    {0xDF, U'\u2580', true, "upper half"},
    {0xDC, U'\u2584', true, "lower half"},
    {0xDD, U'\u258C', true, "left half"},
    {0xDE, U'\u2590', true, "right half"},
};

struct TCell {
  std::uint8_t Glyph;
  std::uint8_t Attr;
  TLinearRgb Look;
  double Contrast;  // between its two colours; 0 for a solid colour
  bool Striped;
};

std::uint8_t Attribute(int Fore, int Back) { return static_cast<std::uint8_t>((Back << kBackShift) | Fore); }

// Every distinct look: the 16 solid colours as blanks, then each pair of
// colours at each coverage, the shades before the half blocks and each group
// calmest (least contrast) first, the order in which ties are settled.
std::vector<TCell> CandidateCells(const std::vector<TGlyphCoverage>& Glyphs) {
  const auto& palette = LinearPalette();
  std::vector<TCell> cells;
  for (int c = 0; c < kPaletteColours; ++c) cells.push_back({kBlank, Attribute(c, c), palette[c], 0.0, false});
  std::vector<TCell> mixed;
  std::set<std::tuple<int, int, double>> seen;
  for (const TGlyphCoverage& glyph : Glyphs) {
    if (glyph.Coverage <= 0.0 || glyph.Coverage >= 1.0) continue;
    for (int fore = 0; fore < kPaletteColours; ++fore) {
      for (int back = 0; back < kPaletteColours; ++back) {
        if (fore == back) continue;
        const double shareOfLower = fore < back ? glyph.Coverage : 1.0 - glyph.Coverage;
        if (!seen.insert({std::min(fore, back), std::max(fore, back), shareOfLower}).second) continue;
        const double contrast = DeltaE(LinearToOkLab(palette[fore]), LinearToOkLab(palette[back]));
        mixed.push_back({glyph.Code, Attribute(fore, back), MixLinear(palette[fore], palette[back], glyph.Coverage),
                         contrast, glyph.Striped});
      }
    }
  }
  std::stable_sort(mixed.begin(), mixed.end(), [](const TCell& P, const TCell& Q) {
    return std::tie(P.Striped, P.Contrast) < std::tie(Q.Striped, Q.Contrast);
  });
  cells.insert(cells.end(), mixed.begin(), mixed.end());
  return cells;
}

// Points in OKLab, one array per axis so that the distance loops vectorise.
struct TLabPoints {
  std::vector<float> L, A, B;

  void Add(const TOkLab& P) {
    L.push_back(static_cast<float>(P.L));
    A.push_back(static_cast<float>(P.A));
    B.push_back(static_cast<float>(P.B));
  }
};

struct TSearch {
  std::size_t Count;
  std::size_t Shades;  // cells before the first half block
  TLabPoints Cells;
  // Row k: the checkerboard of cell k with every cell, averaged in linear light.
  TLabPoints Pairs;
};

TSearch MakeSearch(const std::vector<TCell>& Cells) {
  const auto firstStriped = std::find_if(Cells.begin(), Cells.end(), [](const TCell& C) { return C.Striped; });
  TSearch search{Cells.size(), static_cast<std::size_t>(firstStriped - Cells.begin()), {}, {}};
  for (const TCell& cell : Cells) search.Cells.Add(LinearToOkLab(cell.Look));
  for (const TCell& basic : Cells)
    for (const TCell& other : Cells) search.Pairs.Add(LinearToOkLab(MixLinear(basic.Look, other.Look, 0.5)));
  return search;
}

float SquaredDistance(const TLabPoints& Points, std::size_t K, float L, float A, float B) {
  const float dl = Points.L[K] - L, da = Points.A[K] - A, db = Points.B[K] - B;
  return dl * dl + da * da + db * db;
}

float NearestDistance(const TLabPoints& Points, std::size_t Offset, std::size_t Count, float L, float A, float B) {
  float best = INFINITY;
  for (std::size_t k = 0; k < Count; ++k) best = std::min(best, SquaredDistance(Points, Offset + k, L, A, B));
  return best;
}

constexpr float kEqualDistance = static_cast<float>(kTieMargin / kDeltaEScale);

float Reach(float SquaredBest) {
  const float d = std::sqrt(SquaredBest) + kEqualDistance;
  return std::max(SquaredBest, d * d);
}

// The first, calmest, point within the reach of the best; the best itself
// always qualifies.
std::size_t Calmest(const TLabPoints& Points, std::size_t Offset, std::size_t Count, float L, float A, float B,
                    float Best) {
  const float reach = Reach(Best);
  std::size_t k = 0;
  while (k + 1 < Count && SquaredDistance(Points, Offset + k, L, A, B) > reach) ++k;
  return k;
}

constexpr float kStripeReach = static_cast<float>(kStripeMargin / kDeltaEScale);

struct TChoice {
  std::size_t Index;  // from the row's first point
  float Distance;     // squared, of the nearest point of the chosen group
};

// The calmest near-best shade, or the calmest near-best half block where the
// best half block beats the best shade by the stripe margin.
TChoice Choose(const TLabPoints& Points, std::size_t Offset, const TSearch& Search, float L, float A, float B) {
  const std::size_t stripes = Search.Count - Search.Shades;
  const float shade = NearestDistance(Points, Offset, Search.Shades, L, A, B);
  const float stripe = NearestDistance(Points, Offset + Search.Shades, stripes, L, A, B);
  if (std::sqrt(stripe) + kStripeReach <= std::sqrt(shade))
    return {Search.Shades + Calmest(Points, Offset + Search.Shades, stripes, L, A, B, stripe), stripe};
  return {Calmest(Points, Offset, Search.Shades, L, A, B, shade), shade};
}

void StoreEntry(std::vector<std::uint8_t>& Table, std::size_t Index, const TCell& Cell) {
  Table[Index * kTableEntryBytes] = Cell.Glyph;
  Table[Index * kTableEntryBytes + 1] = Cell.Attr;
}

void FillRange(const std::vector<TCell>& Cells, const TSearch& Search, std::size_t First, std::size_t Last,
               std::vector<std::uint8_t>& Basic, std::vector<std::uint8_t>& Refined) {
  for (std::size_t index = First; index < Last; ++index) {
    const TOkLab target = LinearToOkLab(IndexCentre(index));
    const float l = static_cast<float>(target.L), a = static_cast<float>(target.A), b = static_cast<float>(target.B);
    const std::size_t basic = Choose(Search.Cells, 0, Search, l, a, b).Index;
    // The basic cell paired with itself is the basic look, which a
    // checkerboard of the same group must beat by more than a tie. A half
    // block kept as its own refinement must beat the shades like any other.
    const float alone = SquaredDistance(Search.Cells, basic, l, a, b);
    const TChoice paired = Choose(Search.Pairs, basic * Search.Count, Search, l, a, b);
    const bool sameGroup = Cells[basic].Striped == Cells[paired.Index].Striped;
    const std::size_t refined = sameGroup && alone <= Reach(paired.Distance) ? basic : paired.Index;
    StoreEntry(Basic, index, Cells[basic]);
    StoreEntry(Refined, index, Cells[refined]);
  }
}

}  // namespace

const char* GlyphName(std::uint8_t Code) {
  for (const TCandidateGlyph& candidate : kCandidateGlyphs)
    if (candidate.Code == Code) return candidate.Name;
  return "glyph";
}

bool MeasureCoverage(const TPsfFont& Font, std::vector<TGlyphCoverage>& Glyphs, std::string& Error) {
  Glyphs.clear();
  const double pixels = static_cast<double>(Font.Width) * Font.Height;
  std::set<double> levels;
  for (const TCandidateGlyph& candidate : kCandidateGlyphs) {
    const int glyph = Font.HasUnicode() ? Font.FindGlyph(candidate.CodePoint) : candidate.Code;
    if (glyph < 0 || glyph >= Font.GlyphCount) {
      Error = "the font lacks a block glyph the tables need";
      return false;
    }
    const double coverage = Font.InkPixels(glyph) / pixels;
    if (levels.count(coverage) || levels.count(1.0 - coverage)) continue;
    levels.insert(coverage);
    Glyphs.push_back({candidate.Code, coverage, candidate.Striped});
  }
  return true;
}

void BuildAsciiTables(const std::vector<TGlyphCoverage>& Glyphs, std::vector<std::uint8_t>& Basic,
                      std::vector<std::uint8_t>& Refined) {
  const std::vector<TCell> cells = CandidateCells(Glyphs);
  const TSearch search = MakeSearch(cells);
  Basic.assign(kTableBytes, 0);
  Refined.assign(kTableBytes, 0);
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  const std::size_t share = (kTableEntries + threads - 1) / threads;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    const std::size_t first = t * share, last = std::min(kTableEntries, first + share);
    workers.emplace_back([&, first, last] { FillRange(cells, search, first, last, Basic, Refined); });
  }
  for (std::thread& worker : workers) worker.join();
}

bool BuildAsciiTables(const std::string& FontPath, std::vector<std::uint8_t>& Basic, std::vector<std::uint8_t>& Refined,
                      std::string& Error) {
  TPsfFont font;
  std::vector<TGlyphCoverage> glyphs;
  if (!LoadPsf(FontPath, font, Error) || !MeasureCoverage(font, glyphs, Error)) return false;
  BuildAsciiTables(glyphs, Basic, Refined);
  return true;
}
