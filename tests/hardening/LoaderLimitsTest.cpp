// Records the fuzzers turned up, as small fixtures: each must be refused
// before it can size anything or overflow the arithmetic that uses it.
#include <gtest/gtest.h>

#include <string>

#include "../text/FontFixture.h"
#include "text/ClassesEx.h"

namespace {

bool Loads(const TFontFixture& F) {
  const TBytes Record = MakeFontRecord(F);
  TMemoryStreamEx S;
  S.Write(Record.data(), Record.size());
  S.Rewind();
  TEmuFont Font;
  return Font.LoadFromStream(S);
}

TEST(FontLimits, AdvancesAndCellSizesBeyondTheLimitAreRefused) {
  constexpr std::int32_t kMax = FontLayout::kMaxPixels;
  struct TCase {
    std::vector<std::int32_t> Advances;
    int CellWidth, CellHeight;
    bool Loads;
  };
  const TCase Cases[] = {
      {{kMax, -kMax, 0}, 5, 4, true},
      {{3, kMax + 1, 4}, 5, 4, false},
      {{3, 5, -kMax - 1}, 5, 4, false},
      {{-1'526'719'707, -1'241'515'772}, 5, 4, false},  // the sum that overflowed
      {{3}, kMax, 1, true},
      {{3}, kMax + 1, 1, false},
      {{3}, 1, kMax + 1, false},
  };
  for (const TCase& C : Cases) {
    TFontFixture F;
    F.Advances = C.Advances;
    F.CellWidth = C.CellWidth;
    F.CellHeight = C.CellHeight;
    EXPECT_EQ(Loads(F), C.Loads) << C.Advances[0] << " " << C.CellWidth << " x " << C.CellHeight;
  }
}

TEST(FontLimits, TheLargestAcceptedFontMeasuresAWholeTextAtZoom) {
  TFontFixture F;
  F.Advances = {FontLayout::kMaxPixels, FontLayout::kMaxPixels};
  TEmuFont Font;
  LoadFont(Font, MakeFontRecord(F));
  Font.SetScale(16.0);
  Font.SetInterleave(-1);
  const std::string Text(256, 'A');
  EXPECT_EQ(Font.TextWidth(Text), 256 * (16 * FontLayout::kMaxPixels - 1));
  TPointList Points;
  Font.TextPoints(Text, 0, 0, Points);
  EXPECT_EQ(Points.GetPoint(255).X, 255 * (16 * FontLayout::kMaxPixels - 1) + 8 * FontLayout::kMaxPixels);
}

}  // namespace
