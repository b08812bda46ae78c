#include "music/Score.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Score, NoteNamesAreScientificPitch) {
  struct TCase {
    const char* Name;
    int Note;
  };
  const TCase Cases[] = {{"C4", kItNoteC5}, {"A4", 69}, {"C#5", 73}, {"Bb3", 58}, {"B0", 23}, {"E1", 28}};
  for (const TCase& C : Cases) EXPECT_EQ(NoteNumber(C.Name), C.Note) << C.Name;
  for (const char* Bad : {"H4", "C", "A#x", "C10", "", "c4"})
    EXPECT_THROW(NoteNumber(Bad), std::invalid_argument) << Bad;
}

// Two orders of different lengths, so a line crossing the boundary shows
// where it lands.
TEST(Score, MelodyRunsAcrossOrdersWithLengthsVolumesAndCuts) {
  TScore S({32, 16}, 2);
  const int Rows = S.Melody(1, 0, 28, "A4:40/3 ^/2 C5/2 ./2 E5 ^", {5, kItNoteC5, 50, 2});
  EXPECT_EQ(Rows, 11);
  EXPECT_EQ(S.At(0, 28, 1).Note, 71);
  EXPECT_EQ(S.At(0, 28, 1).Volume, 40);
  EXPECT_EQ(S.At(0, 28, 1).Sample, 5);
  EXPECT_TRUE(S.At(0, 29, 1).Empty());
  // A rest fades the note within its first row and cuts it on the next.
  EXPECT_EQ(S.At(0, 31, 1).Note, kItNoNote);
  EXPECT_EQ(S.At(0, 31, 1).Command, ItCommand('D'));
  EXPECT_EQ(S.At(1, 0, 1).Note, kItNoteCut);
  EXPECT_EQ(S.At(1, 1, 1).Note, 74);
  EXPECT_EQ(S.At(1, 1, 1).Volume, 50);
  EXPECT_TRUE(S.At(1, 3, 1).Empty());
  EXPECT_EQ(S.At(1, 5, 1).Note, 78);
  EXPECT_EQ(S.At(1, 6, 1).Command, ItCommand('D'));
  EXPECT_TRUE(S.At(1, 7, 1).Empty());  // a one-row rest leaves the cut to the next note
  EXPECT_TRUE(S.At(0, 28, 0).Empty());
  EXPECT_THROW(S.Melody(0, 1, 15, "A4 A4", {}), std::out_of_range);
  EXPECT_THROW(S.Melody(0, 0, 0, "A4/x", {}), std::invalid_argument);
}

TEST(Score, LongNotesTakeTheVoicesVibratoAfterTheirOnset) {
  TScore S({8, 8}, 1);
  S.Melody(0, 0, 0, "A4/5 C5/7 ^", {1, kItNoteC5, 50, 0, 0x62});
  for (int R = 0; R < 5; ++R) EXPECT_EQ(S.At(0, R, 0).Command, 0) << R;  // too short
  for (int K = 5; K < 12; ++K) {
    const TItCell& C = S.At(K / 8, K % 8, 0);
    EXPECT_EQ(C.Command, K >= 7 ? ItCommand('H') : 0) << K;
    EXPECT_EQ(C.Param, K >= 7 ? 0x62 : 0) << K;
  }
  EXPECT_EQ(S.At(1, 4, 0).Command, ItCommand('D'));  // the rest still fades
}

TEST(Score, BeatEchoAndRamp) {
  TScore S({32, 16}, 3);
  S.Beat(0, 0, 29, "X.xo", {7, 50, 64});
  const int Want[] = {64, -1, 48, 25};
  for (int I = 0; I < 4; ++I) {
    const TItCell& C = I < 3 ? S.At(0, 29 + I, 0) : S.At(1, 0, 0);
    EXPECT_EQ(C.Volume, Want[I]) << I;
    EXPECT_EQ(C.Note, Want[I] < 0 ? kItNoNote : 50) << I;
  }
  S.At(0, 5, 1) = {60, 2, kItNoVolume, 0, 0};
  S.At(0, 6, 1).Note = kItNoteCut;
  S.Echo(0, 2, 3, 0.5, 0, 1);
  S.Echo(1, 2, 3, 0.5, 0, 1);
  EXPECT_EQ(S.At(1, 0, 2).Volume, 32);  // from row 29, one order on
  EXPECT_EQ(S.At(1, 2, 2).Volume, 24);
  EXPECT_EQ(S.At(1, 3, 2).Volume, 13);
  EXPECT_EQ(S.At(0, 8, 2).Volume, 32);  // no volume given: full
  EXPECT_EQ(S.At(0, 9, 2).Note, kItNoteCut);
  // Over order 0 alone, nothing spills into order 1.
  TScore T({32, 16}, 2);
  T.Beat(0, 0, 30, "X", {7, 50, 64});
  T.Echo(0, 1, 3, 0.5, 0, 0);
  EXPECT_EQ(T.At(1, 1, 1).Note, kItNoNote);
  S.Ramp(1, 0, 10, 5, 0, 40);
  const int Ramp[] = {0, 10, 20, 30, 40};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(S.At(0, 10 + I, 1).Volume, Ramp[I]);
}

}  // namespace
