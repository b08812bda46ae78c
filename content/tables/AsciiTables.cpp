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
  const auto& Palette = LinearPalette();
  std::vector<TCell> Cells;
  for (int C = 0; C < kPaletteColours; ++C) Cells.push_back({kBlank, Attribute(C, C), Palette[C], 0.0, false});
  std::vector<TCell> Mixed;
  std::set<std::tuple<int, int, double>> Seen;
  for (const TGlyphCoverage& Glyph : Glyphs) {
    if (Glyph.Coverage <= 0.0 || Glyph.Coverage >= 1.0) continue;
    for (int Fore = 0; Fore < kPaletteColours; ++Fore) {
      for (int Back = 0; Back < kPaletteColours; ++Back) {
        if (Fore == Back) continue;
        const double ShareOfLower = Fore < Back ? Glyph.Coverage : 1.0 - Glyph.Coverage;
        if (!Seen.insert({std::min(Fore, Back), std::max(Fore, Back), ShareOfLower}).second) continue;
        const double Contrast = DeltaE(LinearToOkLab(Palette[Fore]), LinearToOkLab(Palette[Back]));
        Mixed.push_back({Glyph.Code, Attribute(Fore, Back), MixLinear(Palette[Fore], Palette[Back], Glyph.Coverage),
                         Contrast, Glyph.Striped});
      }
    }
  }
  std::stable_sort(Mixed.begin(), Mixed.end(), [](const TCell& P, const TCell& Q) {
    return std::tie(P.Striped, P.Contrast) < std::tie(Q.Striped, Q.Contrast);
  });
  Cells.insert(Cells.end(), Mixed.begin(), Mixed.end());
  return Cells;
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
  const auto FirstStriped = std::find_if(Cells.begin(), Cells.end(), [](const TCell& C) { return C.Striped; });
  TSearch Search{Cells.size(), static_cast<std::size_t>(FirstStriped - Cells.begin()), {}, {}};
  for (const TCell& Cell : Cells) Search.Cells.Add(LinearToOkLab(Cell.Look));
  for (const TCell& Basic : Cells)
    for (const TCell& Other : Cells) Search.Pairs.Add(LinearToOkLab(MixLinear(Basic.Look, Other.Look, 0.5)));
  return Search;
}

float SquaredDistance(const TLabPoints& Points, std::size_t K, float L, float A, float B) {
  const float Dl = Points.L[K] - L, Da = Points.A[K] - A, Db = Points.B[K] - B;
  return Dl * Dl + Da * Da + Db * Db;
}

float NearestDistance(const TLabPoints& Points, std::size_t Offset, std::size_t Count, float L, float A, float B) {
  float Best = INFINITY;
  for (std::size_t K = 0; K < Count; ++K) Best = std::min(Best, SquaredDistance(Points, Offset + K, L, A, B));
  return Best;
}

constexpr float kEqualDistance = static_cast<float>(kTieMargin / kDeltaEScale);

float Reach(float SquaredBest) {
  const float D = std::sqrt(SquaredBest) + kEqualDistance;
  return std::max(SquaredBest, D * D);
}

// The first, calmest, point within the reach of the best; the best itself
// always qualifies.
std::size_t Calmest(const TLabPoints& Points, std::size_t Offset, std::size_t Count, float L, float A, float B,
                    float Best) {
  const float SquaredReach = Reach(Best);
  std::size_t K = 0;
  while (K + 1 < Count && SquaredDistance(Points, Offset + K, L, A, B) > SquaredReach) ++K;
  return K;
}

constexpr float kStripeReach = static_cast<float>(kStripeMargin / kDeltaEScale);

struct TChoice {
  std::size_t Index;  // from the row's first point
  float Distance;     // squared, of the nearest point of the chosen group
};

// The calmest near-best shade, or the calmest near-best half block where the
// best half block beats the best shade by the stripe margin.
TChoice Choose(const TLabPoints& Points, std::size_t Offset, const TSearch& Search, float L, float A, float B) {
  const std::size_t Stripes = Search.Count - Search.Shades;
  const float Shade = NearestDistance(Points, Offset, Search.Shades, L, A, B);
  const float Stripe = NearestDistance(Points, Offset + Search.Shades, Stripes, L, A, B);
  if (std::sqrt(Stripe) + kStripeReach <= std::sqrt(Shade))
    return {Search.Shades + Calmest(Points, Offset + Search.Shades, Stripes, L, A, B, Stripe), Stripe};
  return {Calmest(Points, Offset, Search.Shades, L, A, B, Shade), Shade};
}

// How much a calm pair counts for a colour: nothing but for dark and grey ones.
float CalmWeight(const TOkLab& Target) {
  if (IsNearlyGrey(Target)) return static_cast<float>(kGreyCalmWeight);
  return IsDark(Target) ? static_cast<float>(kDarkCalmWeight) : 0.0f;
}

// A dark or grey colour's checkerboard shows as a pattern when its two looks
// lie far apart: its shade is the calmest whose distance plus Weight times
// its distance from the basic look is within a tie of the least, or the
// basic cell itself where it is.
std::size_t CalmShade(const TSearch& Search, std::size_t BasicIndex, float L, float A, float B, float Weight) {
  const std::size_t Offset = BasicIndex * Search.Count;
  const float Bl = Search.Cells.L[BasicIndex], Ba = Search.Cells.A[BasicIndex], Bb = Search.Cells.B[BasicIndex];
  const auto Cost = [&](std::size_t K) {
    return std::sqrt(SquaredDistance(Search.Pairs, Offset + K, L, A, B)) +
           Weight * std::sqrt(SquaredDistance(Search.Cells, K, Bl, Ba, Bb));
  };
  float Least = INFINITY;
  for (std::size_t K = 0; K < Search.Shades; ++K) Least = std::min(Least, Cost(K));
  if (Cost(BasicIndex) <= Least + kEqualDistance) return BasicIndex;
  std::size_t K = 0;
  while (Cost(K) > Least + kEqualDistance) ++K;
  return K;
}

void StoreEntry(std::vector<std::uint8_t>& Table, std::size_t Index, const TCell& Cell) {
  Table[Index * kTableEntryBytes] = Cell.Glyph;
  Table[Index * kTableEntryBytes + 1] = Cell.Attr;
}

void FillRange(const std::vector<TCell>& Cells, const TSearch& Search, std::size_t First, std::size_t Last,
               std::vector<std::uint8_t>& Basic, std::vector<std::uint8_t>& Refined) {
  for (std::size_t Index = First; Index < Last; ++Index) {
    const TOkLab Target = LinearToOkLab(IndexCentre(Index));
    const float L = static_cast<float>(Target.L), A = static_cast<float>(Target.A), B = static_cast<float>(Target.B);
    const std::size_t BasicIndex = Choose(Search.Cells, 0, Search, L, A, B).Index;
    // The basic cell paired with itself is the basic look, which a
    // checkerboard of the same group must beat by more than a tie. A half
    // block kept as its own refinement must beat the shades like any other.
    const float Alone = SquaredDistance(Search.Cells, BasicIndex, L, A, B);
    const TChoice Paired = Choose(Search.Pairs, BasicIndex * Search.Count, Search, L, A, B);
    const bool SameGroup = Cells[BasicIndex].Striped == Cells[Paired.Index].Striped;
    std::size_t RefinedIndex = SameGroup && Alone <= Reach(Paired.Distance) ? BasicIndex : Paired.Index;
    const float Weight = CalmWeight(Target);
    if (Weight > 0.0f && RefinedIndex != BasicIndex && SameGroup && BasicIndex < Search.Shades)
      RefinedIndex = CalmShade(Search, BasicIndex, L, A, B, Weight);
    StoreEntry(Basic, Index, Cells[BasicIndex]);
    StoreEntry(Refined, Index, Cells[RefinedIndex]);
  }
}

}  // namespace

const char* GlyphName(std::uint8_t Code) {
  for (const TCandidateGlyph& Candidate : kCandidateGlyphs)
    if (Candidate.Code == Code) return Candidate.Name;
  return "glyph";
}

bool MeasureCoverage(const TPsfFont& Font, std::vector<TGlyphCoverage>& Glyphs, std::string& Error) {
  Glyphs.clear();
  const double Pixels = static_cast<double>(Font.Width) * Font.Height;
  std::set<double> Levels;
  for (const TCandidateGlyph& Candidate : kCandidateGlyphs) {
    const int Glyph = Font.HasUnicode() ? Font.FindGlyph(Candidate.CodePoint) : Candidate.Code;
    if (Glyph < 0 || Glyph >= Font.GlyphCount) {
      Error = "the font lacks a block glyph the tables need";
      return false;
    }
    const double Coverage = Font.InkPixels(Glyph) / Pixels;
    if (Levels.count(Coverage) || Levels.count(1.0 - Coverage)) continue;
    Levels.insert(Coverage);
    Glyphs.push_back({Candidate.Code, Coverage, Candidate.Striped});
  }
  return true;
}

void BuildAsciiTables(const std::vector<TGlyphCoverage>& Glyphs, std::vector<std::uint8_t>& Basic,
                      std::vector<std::uint8_t>& Refined) {
  const std::vector<TCell> Cells = CandidateCells(Glyphs);
  const TSearch Search = MakeSearch(Cells);
  Basic.assign(kTableBytes, 0);
  Refined.assign(kTableBytes, 0);
  const unsigned Threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  const std::size_t Share = (kTableEntries + Threads - 1) / Threads;
  std::vector<std::thread> Workers;
  for (unsigned T = 0; T < Threads; ++T) {
    const std::size_t First = T * Share, Last = std::min(kTableEntries, First + Share);
    Workers.emplace_back([&, First, Last] { FillRange(Cells, Search, First, Last, Basic, Refined); });
  }
  for (std::thread& Worker : Workers) Worker.join();
}

bool BuildAsciiTables(const std::string& FontPath, std::vector<std::uint8_t>& Basic, std::vector<std::uint8_t>& Refined,
                      std::string& Error) {
  TPsfFont Font;
  std::vector<TGlyphCoverage> Glyphs;
  if (!LoadPsf(FontPath, Font, Error) || !MeasureCoverage(Font, Glyphs, Error)) return false;
  BuildAsciiTables(Glyphs, Basic, Refined);
  return true;
}
