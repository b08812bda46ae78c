// Records the fuzzers turned up, as small fixtures: each must be refused
// before it can size anything or overflow the arithmetic that uses it; and
// records that claim more than their reader can need, refused unread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "display/AsciiDraw.h"
#include "platform/Files.h"
#include "support/FontFixture.h"
#include "text/ClassesEx.h"

namespace {

// An archive file of one record "r" of Size bytes, removed with the fixture.
class BoundedRead : public ::testing::Test {
protected:
  void TearDown() override { std::filesystem::remove(FFile); }
  TKXDb& Archive(std::size_t Size) {
    const std::vector<std::uint8_t> Data(Size, 0x5A);
    TKXDataWriter Writer;
    Writer.Add("r", 1, 0.0, Data);
    EXPECT_TRUE(Writer.SaveToFile(FFile));
    FDb.SetFileName(FFile);
    FDb.OpenMode = opReadOnly;
    return FDb;
  }

private:
  std::string FFile = (std::filesystem::temp_directory_path() /
                       ("q9bounded-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                          .string();
  TKXDb FDb;
};

TEST_F(BoundedRead, ARecordBeyondItsBoundIsRefusedUnreadAndTheRefusalSaysBoth) {
  const struct {
    std::size_t Size, Bound;
    TKXReadResult Result;
  } Cases[] = {
      {kTableBytes, kTableBytes, krOk},
      {kTableBytes + 1, kTableBytes, krTooLarge},
      {1, 0, krTooLarge},
      {3, kAnyRecordSize, krOk},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Size);
    TKXDb& Db = Archive(C.Size);
    std::vector<std::uint8_t> Data{1, 2, 3};
    EXPECT_EQ(Db.ReadRecordChecked("r", Data, C.Bound), C.Result);
    if (C.Result == krOk) {
      EXPECT_EQ(Data.size(), C.Size);
      EXPECT_EQ(Db.Refusal(), "");
    } else {
      EXPECT_EQ(Data, (std::vector<std::uint8_t>{1, 2, 3})) << "nothing delivered";
      EXPECT_EQ(Db.Refusal(),
                "r claims " + std::to_string(C.Size) + " bytes; at most " + std::to_string(C.Bound) + " are read");
    }
  }
}

int CancelAfter = 0;
int CancelAsked = 0;
bool CancelNow() { return ++CancelAsked > CancelAfter; }

TEST_F(BoundedRead, ACancelRequestEndsTheReadBeforeItAndBetweenItsParts) {
  // Noise does not pack: the stored stream takes several parts of the file.
  std::vector<std::uint8_t> Noise(5 << 20);
  std::uint32_t X = 1;
  for (std::uint8_t& B : Noise) B = static_cast<std::uint8_t>((X = X * 1664525u + 1013904223u) >> 24);
  TKXDataWriter Writer;
  Writer.Add("r", 1, 0.0, Noise);
  TKXDb& Db = Archive(1);
  ASSERT_TRUE(Writer.SaveToFile(Db.FileName()));
  Db.SetCancel(&CancelNow);
  for (const int After : {0, 1, 3, 1000}) {
    SCOPED_TRACE(After);
    CancelAfter = After;
    CancelAsked = 0;
    std::vector<std::uint8_t> Data;
    EXPECT_EQ(Db.ReadRecordChecked("r", Data), After == 1000 ? krOk : krCancelled);
    EXPECT_EQ(Data.size(), After == 1000 ? Noise.size() : 0);
  }
}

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
