#include "tables/AsciiTables.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "PsfFixture.h"
#include "archive/KestrixDb.h"
#include "common/CellPainter.h"
#include "common/Psf.h"
#include "display/AsciiDraw.h"
#include "tables/ColourModel.h"
#include "tables/TableQuality.h"

namespace {

// The tables of the built archive, which the content test shows a fresh
// build reproduces byte for byte; the glyphs they were made with.
class GeneratedTables : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TPsfFont Font;
    std::string Error;
    ASSERT_TRUE(LoadPsf(kTableFontPath, Font, Error)) << Error;
    ASSERT_TRUE(MeasureCoverage(Font, Glyphs, Error)) << Error;
    TKXDb Archive;
    Archive.SetFileName(Q9_BINARY_DIR "/quil9inv");
    Archive.OpenMode = opReadOnly;
    ASSERT_TRUE(Archive.ReadRecordData("ascii-basic.data", Basic));
    ASSERT_TRUE(Archive.ReadRecordData("ascii-refined.data", Refined));
  }

  static double Coverage(std::uint8_t Glyph) {
    for (const TGlyphCoverage& G : Glyphs)
      if (G.Code == Glyph) return G.Coverage;
    ADD_FAILURE() << "glyph " << int(Glyph) << " is not one the tables may use";
    return 0;
  }
  // The palette colour a cell shows when it shows a single one.
  static std::optional<int> SolidColour(const std::uint8_t* Entry) {
    const double Share = Coverage(Entry[0]);
    const int Fore = Entry[1] & 0x0F, Back = Entry[1] >> 4;
    if (Share == 0.0 || Fore == Back) return Back;
    if (Share == 1.0) return Fore;
    return std::nullopt;
  }
  static TLinearRgb Look(const std::uint8_t* Entry) {
    return MixLinear(LinearPalette()[Entry[1] & 0x0F], LinearPalette()[Entry[1] >> 4], Coverage(Entry[0]));
  }
  static const std::uint8_t* BasicEntry(std::size_t Index) { return &Basic[Index * kTableEntryBytes]; }
  static const std::uint8_t* RefinedEntry(std::size_t Index) { return &Refined[Index * kTableEntryBytes]; }

  static inline std::vector<TGlyphCoverage> Glyphs;
  static inline std::vector<std::uint8_t> Basic, Refined;
};

TEST_F(GeneratedTables, KeyColoursAndGlyphs) {
  // Full block, dark shade and lower half are complements of the blank, light
  // shade and upper half; the vertical halves repeat the medium shade.
  std::vector<std::uint8_t> Codes;
  for (const TGlyphCoverage& G : Glyphs) Codes.push_back(G.Code);
  EXPECT_EQ(Codes, (std::vector<std::uint8_t>{0x20, 0xB0, 0xB1, 0xDF}));
  EXPECT_DOUBLE_EQ(Coverage(0xDF), 7.0 / 16.0);
  ASSERT_EQ(Basic.size(), kTableBytes);
  ASSERT_EQ(Refined.size(), kTableBytes);

  // Black is a blank on black, white is white.
  for (const std::uint8_t* Entry : {BasicEntry(0), RefinedEntry(0)}) {
    EXPECT_EQ(Entry[0], 0x20);
    EXPECT_EQ(Entry[1], 0x00);
  }
  for (const std::uint8_t* Entry : {BasicEntry(kTableEntries - 1), RefinedEntry(kTableEntries - 1)})
    EXPECT_EQ(SolidColour(Entry), 15);

  // Every palette colour shows exactly itself.
  for (int C = 0; C < kPaletteColours; ++C) {
    const TRgb& Rgb = kConsolePalette[static_cast<std::size_t>(C)];
    const std::size_t Index = TableIndex(Rgb.R, Rgb.G, Rgb.B);
    EXPECT_EQ(SolidColour(BasicEntry(Index)), C) << "palette colour " << C;
    EXPECT_EQ(SolidColour(RefinedEntry(Index)), C) << "palette colour " << C;
  }
}

TEST_F(GeneratedTables, CheckerboardIsNeverWorseThanTheBasicCell) {
  // Except where a half block gives way to a shade: by less than the margin
  // that a half block must win by, and a tie.
  int Worse = 0, GivenWay = 0;
  for (std::size_t Index = 0; Index < kTableEntries; ++Index) {
    const TOkLab Target = LinearToOkLab(IndexCentre(Index));
    const TLinearRgb BasicLook = Look(BasicEntry(Index));
    const double Alone = DeltaE(LinearToOkLab(BasicLook), Target);
    const double Paired = DeltaE(LinearToOkLab(MixLinear(BasicLook, Look(RefinedEntry(Index)), 0.5)), Target);
    // The search runs in single precision.
    if (Paired <= Alone + 1e-3) continue;
    if (BasicEntry(Index)[0] == 0xDF && Paired <= Alone + kStripeMargin + kTieMargin + 1e-3) ++GivenWay;
    else ++Worse;
  }
  EXPECT_EQ(Worse, 0);
  EXPECT_GT(GivenWay, 0);
}

TEST_F(GeneratedTables, HalfBlocksOnlyWhereClearlyNearerThanEveryShade) {
  std::vector<TLinearRgb> Shades;
  for (const TGlyphCoverage& G : Glyphs)
    for (int Fore = 0; Fore < kPaletteColours; ++Fore)
      for (int Back = 0; Back < kPaletteColours; ++Back)
        if (!G.Striped) Shades.push_back(MixLinear(LinearPalette()[Fore], LinearPalette()[Back], G.Coverage));
  auto Striped = [](const std::uint8_t* Entry) { return Entry[0] == 0xDF && (Entry[1] & 0x0F) != (Entry[1] >> 4); };
  // The half block drawn is the calmest within a tie of the best one; the
  // search runs in single precision.
  constexpr double kTolerance = kTieMargin + 1e-3;
  constexpr std::size_t kStride = 61;
  int BasicStripes = 0, RefinedStripes = 0;
  for (std::size_t Index = 0; Index < kTableEntries; Index += kStride) {
    const TOkLab Target = LinearToOkLab(IndexCentre(Index));
    const TLinearRgb BasicLook = Look(BasicEntry(Index));
    if (Striped(BasicEntry(Index))) {
      ++BasicStripes;
      double Best = INFINITY;
      for (const TLinearRgb& S : Shades) Best = std::min(Best, DeltaE(LinearToOkLab(S), Target));
      EXPECT_LE(DeltaE(LinearToOkLab(BasicLook), Target) + kStripeMargin, Best + kTolerance) << "basic " << Index;
    }
    if (Striped(RefinedEntry(Index))) {
      ++RefinedStripes;
      double Best = INFINITY;
      for (const TLinearRgb& S : Shades)
        Best = std::min(Best, DeltaE(LinearToOkLab(MixLinear(BasicLook, S, 0.5)), Target));
      const double Paired = DeltaE(LinearToOkLab(MixLinear(BasicLook, Look(RefinedEntry(Index)), 0.5)), Target);
      EXPECT_LE(Paired + kStripeMargin, Best + kTolerance) << "refined " << Index;
    }
  }
  // Where a half block is that much nearer, it is still used.
  EXPECT_GT(BasicStripes, 0);
  EXPECT_GT(RefinedStripes, 0);
}

TEST_F(GeneratedTables, MeetTheQualityGoals) {
  TTableQuality Quality;
  std::string Error;
  ASSERT_TRUE(MeasureTableQuality(Glyphs, Basic.data(), Refined.data(), Quality, Error)) << Error;
  EXPECT_LE(Quality.Checkerboard.Mean, 2.2);
  EXPECT_LE(Quality.Checkerboard.P95, 4.4);
  EXPECT_LE(Quality.Basic.Mean, 3.5);
  // A checkerboard of dark or grey looks far apart shows as a coarse pattern.
  EXPECT_LE(Quality.DarkPairContrast.Mean, 5.4);
  EXPECT_LT(Quality.Checkerboard.Mean, Quality.Basic.Mean);
  EXPECT_NEAR(Quality.Baseline.Mean, 11.0, 1.0);
}

TEST_F(GeneratedTables, DarkAndGreyCheckerboardsAreCalm) {
  // Flat areas of these colours once alternated looks far apart: red and
  // cyan for a grey, green and red for an olive, red and black for a trail.
  struct TCase {
    const char* Name;
    int R, G, B;
  };
  constexpr TCase kCases[] = {
      {"near-black grey", 16, 16, 16}, {"dark grey", 40, 40, 40}, {"grey", 48, 48, 48}, {"dark olive", 48, 48, 16},
      {"olive", 56, 56, 18},           {"dark red", 40, 6, 2},    {"ember", 96, 32, 0},
  };
  constexpr double kCalm = 5.0;
  for (const TCase& C : kCases) {
    const std::size_t Index = TableIndex(C.R, C.G, C.B);
    EXPECT_LE(DeltaE(LinearToOkLab(Look(BasicEntry(Index))), LinearToOkLab(Look(RefinedEntry(Index)))), kCalm)
        << C.Name;
  }
}

TEST(AsciiTables, BlanksAloneGiveTheNearestPaletteColour) {
  // With no mixing glyph the basic table is the yardstick itself, up to ties
  // (a quarter of a unit) settled towards lower palette indices, so both code
  // paths must agree on the index layout.
  const std::vector<TGlyphCoverage> BlankOnly = {{0x20, 0.0}};
  std::vector<std::uint8_t> Basic, Refined;
  BuildAsciiTables(BlankOnly, Basic, Refined);
  TTableQuality Quality;
  std::string Error;
  ASSERT_TRUE(MeasureTableQuality(BlankOnly, Basic.data(), Refined.data(), Quality, Error)) << Error;
  EXPECT_GE(Quality.Basic.Mean, Quality.Baseline.Mean - 1e-6);
  EXPECT_LE(Quality.Basic.Mean, Quality.Baseline.Mean + 0.25);
  EXPECT_LE(Quality.Basic.P95, Quality.Baseline.P95 + 0.25);
  EXPECT_LT(Quality.Checkerboard.Mean, Quality.Basic.Mean);

  // An entry using a glyph outside the set cannot be judged.
  Basic[2 * TableIndex(100, 50, 200)] = 0xDB;
  EXPECT_FALSE(MeasureTableQuality(BlankOnly, Basic.data(), Refined.data(), Quality, Error));
}

TEST(AsciiTables, CoverageComesFromTheFontThroughItsUnicodeTable) {
  // Glyphs away from their code-page positions, so only the Unicode table
  // finds them; an 8 x 2 cell makes coverage sixteenths.
  std::vector<std::vector<std::uint8_t>> Glyphs(12, {0, 0});
  std::vector<std::vector<std::uint16_t>> Unicode(12);
  auto Put = [&](int Slot, std::uint16_t CodePoint, std::uint8_t Row0, std::uint8_t Row1) {
    Glyphs[Slot] = {Row0, Row1};
    Unicode[Slot] = {CodePoint};
  };
  Put(1, 0x0020, 0x00, 0x00);
  Put(2, 0x2588, 0xFF, 0xFF);
  Put(3, 0x2591, 0x88, 0x22);  // 4 of 16
  Put(4, 0x2593, 0x77, 0xDD);  // 12 of 16: the complement
  Put(5, 0x2592, 0xAA, 0x55);  // 8
  Put(6, 0x2580, 0xFF, 0x01);  // 9: a lopsided upper half
  Put(7, 0x2584, 0x00, 0xFF);  // 8: repeats the medium shade
  Put(8, 0x258C, 0xF0, 0xF0);
  Put(9, 0x2590, 0x0F, 0x0F);
  std::string Error;
  TPsfFont Font;
  const std::vector<std::uint8_t> Data = psffixture::Psf1(2, Glyphs, &Unicode);
  ASSERT_TRUE(ParsePsf(Data.data(), Data.size(), Font, Error)) << Error;
  std::vector<TGlyphCoverage> Measured;
  ASSERT_TRUE(MeasureCoverage(Font, Measured, Error)) << Error;
  ASSERT_EQ(Measured.size(), 4u);
  const std::pair<std::uint8_t, double> Expected[] = {{0x20, 0.0}, {0xB0, 0.25}, {0xB1, 0.5}, {0xDF, 9.0 / 16.0}};
  for (std::size_t I = 0; I < Measured.size(); ++I) {
    EXPECT_EQ(Measured[I].Code, Expected[I].first);
    EXPECT_DOUBLE_EQ(Measured[I].Coverage, Expected[I].second);
  }

  Unicode[6].clear();
  const std::vector<std::uint8_t> Lacking = psffixture::Psf1(2, Glyphs, &Unicode);
  ASSERT_TRUE(ParsePsf(Lacking.data(), Lacking.size(), Font, Error)) << Error;
  EXPECT_FALSE(MeasureCoverage(Font, Measured, Error));
}

TEST(AsciiTables, BuildFromAMissingFontFails) {
  std::vector<std::uint8_t> Basic, Refined;
  std::string Error;
  EXPECT_FALSE(BuildAsciiTables("/nonexistent/font.psf.gz", Basic, Refined, Error));
  EXPECT_NE(Error.find("/nonexistent/font.psf.gz"), std::string::npos);
}

}  // namespace
