// Records the fuzzers turned up, as small fixtures: each must be refused
// before it can size anything or overflow the arithmetic that uses it.
#include <gtest/gtest.h>

#include <string>

#include "../text/FontFixture.h"
#include "text/ClassesEx.h"

namespace {

bool Loads(const TFontFixture& F) {
  const TBytes record = MakeFontRecord(F);
  TMemoryStreamEx s;
  s.Write(record.data(), record.size());
  s.Rewind();
  TEmuFont font;
  return font.LoadFromStream(s);
}

TEST(FontLimits, AdvancesAndCellSizesBeyondTheLimitAreRefused) {
  constexpr std::int32_t kMax = FontLayout::kMaxPixels;
  struct TCase {
    std::vector<std::int32_t> Advances;
    int CellWidth, CellHeight;
    bool Loads;
  };
  const TCase cases[] = {
      {{kMax, -kMax, 0}, 5, 4, true},
      {{3, kMax + 1, 4}, 5, 4, false},
      {{3, 5, -kMax - 1}, 5, 4, false},
      {{-1'526'719'707, -1'241'515'772}, 5, 4, false},  // the sum that overflowed
      {{3}, kMax, 1, true},
      {{3}, kMax + 1, 1, false},
      {{3}, 1, kMax + 1, false},
  };
  for (const TCase& c : cases) {
    TFontFixture f;
    f.Advances = c.Advances;
    f.CellWidth = c.CellWidth;
    f.CellHeight = c.CellHeight;
    EXPECT_EQ(Loads(f), c.Loads) << c.Advances[0] << " " << c.CellWidth << " x " << c.CellHeight;
  }
}

TEST(FontLimits, TheLargestAcceptedFontMeasuresAWholeTextAtZoom) {
  TFontFixture f;
  f.Advances = {FontLayout::kMaxPixels, FontLayout::kMaxPixels};
  TEmuFont font;
  LoadFont(font, MakeFontRecord(f));
  font.SetScale(16.0);
  font.SetInterleave(-1);
  const std::string text(256, 'A');
  EXPECT_EQ(font.TextWidth(text), 256 * (16 * FontLayout::kMaxPixels - 1));
  TPointList points;
  font.TextPoints(text, 0, 0, points);
  EXPECT_EQ(points.GetPoint(255).X, 255 * (16 * FontLayout::kMaxPixels - 1) + 8 * FontLayout::kMaxPixels);
}

}  // namespace
