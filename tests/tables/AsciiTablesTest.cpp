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
    TPsfFont font;
    std::string error;
    ASSERT_TRUE(LoadPsf(kTableFontPath, font, error)) << error;
    ASSERT_TRUE(MeasureCoverage(font, Glyphs, error)) << error;
    TKXDb archive;
    archive.SetFileName(Q9_BINARY_DIR "/quil9inv");
    archive.OpenMode = opReadOnly;
    ASSERT_TRUE(archive.ReadRecordData("ascii-basic.data", Basic));
    ASSERT_TRUE(archive.ReadRecordData("ascii-refined.data", Refined));
  }

  static double Coverage(std::uint8_t Glyph) {
    for (const TGlyphCoverage& g : Glyphs)
      if (g.Code == Glyph) return g.Coverage;
    ADD_FAILURE() << "glyph " << int(Glyph) << " is not one the tables may use";
    return 0;
  }
  // The palette colour a cell shows when it shows a single one.
  static std::optional<int> SolidColour(const std::uint8_t* Entry) {
    const double coverage = Coverage(Entry[0]);
    const int fore = Entry[1] & 0x0F, back = Entry[1] >> 4;
    if (coverage == 0.0 || fore == back) return back;
    if (coverage == 1.0) return fore;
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
  std::vector<std::uint8_t> codes;
  for (const TGlyphCoverage& g : Glyphs) codes.push_back(g.Code);
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{0x20, 0xB0, 0xB1, 0xDF}));
  EXPECT_DOUBLE_EQ(Coverage(0xDF), 7.0 / 16.0);
  ASSERT_EQ(Basic.size(), kTableBytes);
  ASSERT_EQ(Refined.size(), kTableBytes);

  // Black is a blank on black, white is white.
  for (const std::uint8_t* entry : {BasicEntry(0), RefinedEntry(0)}) {
    EXPECT_EQ(entry[0], 0x20);
    EXPECT_EQ(entry[1], 0x00);
  }
  for (const std::uint8_t* entry : {BasicEntry(kTableEntries - 1), RefinedEntry(kTableEntries - 1)})
    EXPECT_EQ(SolidColour(entry), 15);

  // Every palette colour shows exactly itself.
  for (int c = 0; c < kPaletteColours; ++c) {
    const TRgb& rgb = kConsolePalette[static_cast<std::size_t>(c)];
    const std::size_t index = TableIndex(rgb.R, rgb.G, rgb.B);
    EXPECT_EQ(SolidColour(BasicEntry(index)), c) << "palette colour " << c;
    EXPECT_EQ(SolidColour(RefinedEntry(index)), c) << "palette colour " << c;
  }
}

TEST_F(GeneratedTables, CheckerboardIsNeverWorseThanTheBasicCell) {
  // Except where a half block gives way to a shade: by less than the margin
  // that a half block must win by, and a tie.
  int worse = 0, givenWay = 0;
  for (std::size_t index = 0; index < kTableEntries; ++index) {
    const TOkLab target = LinearToOkLab(IndexCentre(index));
    const TLinearRgb basic = Look(BasicEntry(index));
    const double alone = DeltaE(LinearToOkLab(basic), target);
    const double paired = DeltaE(LinearToOkLab(MixLinear(basic, Look(RefinedEntry(index)), 0.5)), target);
    // The search runs in single precision.
    if (paired <= alone + 1e-3) continue;
    if (BasicEntry(index)[0] == 0xDF && paired <= alone + kStripeMargin + kTieMargin + 1e-3) ++givenWay;
    else ++worse;
  }
  EXPECT_EQ(worse, 0);
  EXPECT_GT(givenWay, 0);
}

TEST_F(GeneratedTables, HalfBlocksOnlyWhereClearlyNearerThanEveryShade) {
  std::vector<TLinearRgb> shades;
  for (const TGlyphCoverage& g : Glyphs)
    for (int fore = 0; fore < kPaletteColours; ++fore)
      for (int back = 0; back < kPaletteColours; ++back)
        if (!g.Striped) shades.push_back(MixLinear(LinearPalette()[fore], LinearPalette()[back], g.Coverage));
  auto striped = [](const std::uint8_t* Entry) { return Entry[0] == 0xDF && (Entry[1] & 0x0F) != (Entry[1] >> 4); };
  // The half block drawn is the calmest within a tie of the best one; the
  // search runs in single precision.
  constexpr double kTolerance = kTieMargin + 1e-3;
  constexpr std::size_t kStride = 61;
  int basicStripes = 0, refinedStripes = 0;
  for (std::size_t index = 0; index < kTableEntries; index += kStride) {
    const TOkLab target = LinearToOkLab(IndexCentre(index));
    const TLinearRgb basic = Look(BasicEntry(index));
    if (striped(BasicEntry(index))) {
      ++basicStripes;
      double best = INFINITY;
      for (const TLinearRgb& s : shades) best = std::min(best, DeltaE(LinearToOkLab(s), target));
      EXPECT_LE(DeltaE(LinearToOkLab(basic), target) + kStripeMargin, best + kTolerance) << "basic " << index;
    }
    if (striped(RefinedEntry(index))) {
      ++refinedStripes;
      double best = INFINITY;
      for (const TLinearRgb& s : shades) best = std::min(best, DeltaE(LinearToOkLab(MixLinear(basic, s, 0.5)), target));
      const double paired = DeltaE(LinearToOkLab(MixLinear(basic, Look(RefinedEntry(index)), 0.5)), target);
      EXPECT_LE(paired + kStripeMargin, best + kTolerance) << "refined " << index;
    }
  }
  // Where a half block is that much nearer, it is still used.
  EXPECT_GT(basicStripes, 0);
  EXPECT_GT(refinedStripes, 0);
}

TEST_F(GeneratedTables, MeetTheQualityGoals) {
  TTableQuality quality;
  std::string error;
  ASSERT_TRUE(MeasureTableQuality(Glyphs, Basic.data(), Refined.data(), quality, error)) << error;
  EXPECT_LE(quality.Checkerboard.Mean, 2.0);
  EXPECT_LE(quality.Checkerboard.P95, 4.0);
  EXPECT_LE(quality.Basic.Mean, 3.5);
  EXPECT_LT(quality.Checkerboard.Mean, quality.Basic.Mean);
  EXPECT_NEAR(quality.Baseline.Mean, 11.0, 1.0);
}

TEST(AsciiTables, BlanksAloneGiveTheNearestPaletteColour) {
  // With no mixing glyph the basic table is the yardstick itself, up to ties
  // (a quarter of a unit) settled towards lower palette indices, so both code
  // paths must agree on the index layout.
  const std::vector<TGlyphCoverage> blankOnly = {{0x20, 0.0}};
  std::vector<std::uint8_t> basic, refined;
  BuildAsciiTables(blankOnly, basic, refined);
  TTableQuality quality;
  std::string error;
  ASSERT_TRUE(MeasureTableQuality(blankOnly, basic.data(), refined.data(), quality, error)) << error;
  EXPECT_GE(quality.Basic.Mean, quality.Baseline.Mean - 1e-6);
  EXPECT_LE(quality.Basic.Mean, quality.Baseline.Mean + 0.25);
  EXPECT_LE(quality.Basic.P95, quality.Baseline.P95 + 0.25);
  EXPECT_LT(quality.Checkerboard.Mean, quality.Basic.Mean);

  // An entry using a glyph outside the set cannot be judged.
  basic[2 * TableIndex(100, 50, 200)] = 0xDB;
  EXPECT_FALSE(MeasureTableQuality(blankOnly, basic.data(), refined.data(), quality, error));
}

TEST(AsciiTables, CoverageComesFromTheFontThroughItsUnicodeTable) {
  // Glyphs away from their code-page positions, so only the Unicode table
  // finds them; an 8 x 2 cell makes coverage sixteenths.
  std::vector<std::vector<std::uint8_t>> glyphs(12, {0, 0});
  std::vector<std::vector<std::uint16_t>> unicode(12);
  auto put = [&](int Slot, std::uint16_t CodePoint, std::uint8_t Row0, std::uint8_t Row1) {
    glyphs[Slot] = {Row0, Row1};
    unicode[Slot] = {CodePoint};
  };
  put(1, 0x0020, 0x00, 0x00);
  put(2, 0x2588, 0xFF, 0xFF);
  put(3, 0x2591, 0x88, 0x22);  // 4 of 16
  put(4, 0x2593, 0x77, 0xDD);  // 12 of 16: the complement
  put(5, 0x2592, 0xAA, 0x55);  // 8
  put(6, 0x2580, 0xFF, 0x01);  // 9: a lopsided upper half
  put(7, 0x2584, 0x00, 0xFF);  // 8: repeats the medium shade
  put(8, 0x258C, 0xF0, 0xF0);
  put(9, 0x2590, 0x0F, 0x0F);
  std::string error;
  TPsfFont font;
  const std::vector<std::uint8_t> data = psffixture::Psf1(2, glyphs, &unicode);
  ASSERT_TRUE(ParsePsf(data.data(), data.size(), font, error)) << error;
  std::vector<TGlyphCoverage> measured;
  ASSERT_TRUE(MeasureCoverage(font, measured, error)) << error;
  ASSERT_EQ(measured.size(), 4u);
  const std::pair<std::uint8_t, double> expected[] = {{0x20, 0.0}, {0xB0, 0.25}, {0xB1, 0.5}, {0xDF, 9.0 / 16.0}};
  for (std::size_t i = 0; i < measured.size(); ++i) {
    EXPECT_EQ(measured[i].Code, expected[i].first);
    EXPECT_DOUBLE_EQ(measured[i].Coverage, expected[i].second);
  }

  unicode[6].clear();
  const std::vector<std::uint8_t> lacking = psffixture::Psf1(2, glyphs, &unicode);
  ASSERT_TRUE(ParsePsf(lacking.data(), lacking.size(), font, error)) << error;
  EXPECT_FALSE(MeasureCoverage(font, measured, error));
}

TEST(AsciiTables, BuildFromAMissingFontFails) {
  std::vector<std::uint8_t> basic, refined;
  std::string error;
  EXPECT_FALSE(BuildAsciiTables("/nonexistent/font.psf.gz", basic, refined, error));
  EXPECT_NE(error.find("/nonexistent/font.psf.gz"), std::string::npos);
}

}  // namespace
