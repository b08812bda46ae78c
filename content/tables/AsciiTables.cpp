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
};
// In order of preference where two give the same look.
constexpr TCandidateGlyph kCandidateGlyphs[] = {
    {0x20, U' '},      {0xDB, U'\u2588'}, {0xB0, U'\u2591'}, {0xB2, U'\u2593'}, {0xB1, U'\u2592'},
    {0xDF, U'\u2580'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'}, {0xDE, U'\u2590'},
};

struct TCell {
  std::uint8_t Glyph;
  std::uint8_t Attr;
  TLinearRgb Look;
  double Contrast;  // between its two colours; 0 for a solid colour
};

std::uint8_t Attribute(int Fore, int Back) { return static_cast<std::uint8_t>((Back << kBackShift) | Fore); }

// Every distinct look: the 16 solid colours as blanks, then each pair of
// colours at each coverage, calmest (least contrast) first, the order in
// which ties are settled.
std::vector<TCell> CandidateCells(const std::vector<TGlyphCoverage>& Glyphs) {
  const auto& palette = LinearPalette();
  std::vector<TCell> cells;
  for (int c = 0; c < kPaletteColours; ++c) cells.push_back({kBlank, Attribute(c, c), palette[c], 0.0});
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
        mixed.push_back({glyph.Code, Attribute(fore, back), MixLinear(palette[fore], palette[back], glyph.Coverage), contrast});
      }
    }
  }
  std::stable_sort(mixed.begin(), mixed.end(), [](const TCell& P, const TCell& Q) { return P.Contrast < Q.Contrast; });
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
  TLabPoints Cells;
  // Row k: the checkerboard of cell k with every cell, averaged in linear light.
  TLabPoints Pairs;
};

TSearch MakeSearch(const std::vector<TCell>& Cells) {
  TSearch search{Cells.size(), {}, {}};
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

// Looks closer than this to the best count as equally good, and the calmest of
// them wins: a quarter of a unit is far below a visible difference.
constexpr float kEqualDistance = 0.25f / static_cast<float>(kDeltaEScale);

float Reach(float SquaredBest) {
  const float d = std::sqrt(SquaredBest) + kEqualDistance;
  return std::max(SquaredBest, d * d);
}

// The first, calmest, point within the reach of the best; the best itself
// always qualifies.
std::size_t Calmest(const TLabPoints& Points, std::size_t Offset, std::size_t Count, float L, float A, float B, float Best) {
  const float reach = Reach(Best);
  std::size_t k = 0;
  while (k + 1 < Count && SquaredDistance(Points, Offset + k, L, A, B) > reach) ++k;
  return k;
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
    const std::size_t count = Search.Count;
    const std::size_t basic = Calmest(Search.Cells, 0, count, l, a, b, NearestDistance(Search.Cells, 0, count, l, a, b));
    // The basic cell paired with itself is the basic look, which a
    // checkerboard must beat by more than a tie.
    const std::size_t row = basic * count;
    const float alone = SquaredDistance(Search.Cells, basic, l, a, b);
    const float paired = NearestDistance(Search.Pairs, row, count, l, a, b);
    const std::size_t refined = alone <= Reach(paired) ? basic : Calmest(Search.Pairs, row, count, l, a, b, paired);
    StoreEntry(Basic, index, Cells[basic]);
    StoreEntry(Refined, index, Cells[refined]);
  }
}

}  // namespace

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
    Glyphs.push_back({candidate.Code, coverage});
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
