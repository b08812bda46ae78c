#include "music/Soundtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "ModuleReaders.h"
#include "music/Instruments.h"
#include "music/LevelMeter.h"

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kFramesPerRow = 3528;  // speed 4 at tempo 125, 44.1 kHz
constexpr int kLastFullOrder = kMusicOrders - 2;

// The module built once and rendered once as the demo plays it: libopenmpt,
// default settings, stereo at 44.1 kHz, until it jumps back to order 0.
class Soundtrack : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Bytes = new std::vector<std::uint8_t>(BuildMusicModule());
    Audio = new std::vector<float>;
    Rows = new std::vector<std::pair<int, int>>;
    TOpenMpt O(*Bytes);
    ASSERT_NE(O.Mod, nullptr);
    // Reads end mid-row, so the position read back is that row's for sure.
    std::vector<float> Chunk(2 * kFramesPerRow);
    std::size_t Want = kFramesPerRow / 2;
    while (std::size_t N = openmpt_module_read_interleaved_float_stereo(O.Mod, kRate, Want, Chunk.data())) {
      Audio->insert(Audio->end(), Chunk.begin(), Chunk.begin() + static_cast<std::ptrdiff_t>(2 * N));
      if (N == Want) Rows->emplace_back(openmpt_module_get_current_order(O.Mod), openmpt_module_get_current_row(O.Mod));
      Want = kFramesPerRow;
    }
  }
  static void TearDownTestSuite() {
    delete Bytes;
    delete Audio;
    delete Rows;
  }

  static std::size_t Frames() { return Audio->size() / 2; }
  static std::size_t RowIndex(int Order, int Row) { return static_cast<std::size_t>(Order * kMusicRows + Row); }

  static std::vector<std::uint8_t>* Bytes;
  static std::vector<float>* Audio;
  static std::vector<std::pair<int, int>>* Rows;
};
std::vector<std::uint8_t>* Soundtrack::Bytes = nullptr;
std::vector<float>* Soundtrack::Audio = nullptr;
std::vector<std::pair<int, int>>* Soundtrack::Rows = nullptr;

TEST_F(Soundtrack, BothReadersAgreeOnItsShape) {
  TOpenMpt O(*Bytes);
  TXmp X(*Bytes);
  ASSERT_NE(O.Mod, nullptr);
  ASSERT_TRUE(X.Loaded);
  EXPECT_EQ(openmpt_module_get_num_orders(O.Mod), kMusicOrders);
  EXPECT_EQ(X.SongOrders(), kMusicOrders);
  EXPECT_EQ(openmpt_module_get_num_patterns(O.Mod), kMusicOrders);
  EXPECT_EQ(X.Info.mod->pat, kMusicOrders);
  EXPECT_EQ(openmpt_module_get_num_samples(O.Mod), insCount);
  EXPECT_EQ(X.Info.mod->smp, insCount);
  EXPECT_EQ(openmpt_module_get_num_channels(O.Mod), kMusicChannels);
  EXPECT_EQ(X.Info.mod->chn, kMusicChannels);
  EXPECT_EQ(openmpt_module_get_current_speed(O.Mod), kMusicSpeed);
  EXPECT_EQ(openmpt_module_get_current_tempo(O.Mod), kMusicTempo);
  EXPECT_EQ(X.Info.mod->spd, kMusicSpeed);
  EXPECT_EQ(X.Info.mod->bpm, kMusicTempo);
  for (int I = 0; I < kMusicOrders; ++I) {
    EXPECT_EQ(openmpt_module_get_order_pattern(O.Mod, I), I);
    EXPECT_EQ(X.Info.mod->xxo[I], I);
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(O.Mod, I), I <= kLastFullOrder ? kMusicRows : kMusicTailRows);
  }
}

// The clock is the music: nothing may change speed or tempo or jump, except
// the one jump back at the very end.
TEST_F(Soundtrack, OnlyTheLastRowJumpsAndNothingRetimes) {
  TOpenMpt O(*Bytes);
  std::vector<std::string> Found;
  for (int P = 0; P < kMusicOrders; ++P)
    for (int R = 0; R < openmpt_module_get_pattern_num_rows(O.Mod, P); ++R)
      for (int C = 0; C < kMusicChannels; ++C) {
        const std::string E = O.Effect(P, R, C);
        if (E == "A" || E == "B" || E == "C" || E == "T" || E == "S")
          Found.push_back(std::to_string(P) + "." + std::to_string(R) + " " + O.Cell(P, R, C));
      }
  ASSERT_EQ(Found.size(), 1u) << Found.front();
  EXPECT_EQ(Found[0].substr(0, 6), "35.31 ");
  EXPECT_EQ(Found[0].substr(Found[0].size() - 3), "B00");
}

TEST_F(Soundtrack, PlaysEveryRowOnTheGridAndJumpsBackToTheStart) {
  const std::size_t Expected = RowIndex(kMusicOrders - 1, kMusicTailRows);
  ASSERT_GE(Rows->size(), Expected);
  for (std::size_t K = 0; K < Expected; ++K) {
    const int Order = static_cast<int>(K / kMusicRows), Row = static_cast<int>(K % kMusicRows);
    ASSERT_EQ((*Rows)[K], std::make_pair(Order, Row)) << "row " << K << " plays late or early";
  }
  const double Seconds = static_cast<double>(Frames()) / kRate;
  EXPECT_GE(Seconds, 175.0);
  EXPECT_LE(Seconds, 185.0);
  const double Grid = static_cast<double>(Expected * kFramesPerRow) / kRate;
  EXPECT_NEAR(Seconds, Grid, 0.2);
  // The second reader times the song alike.
  TXmp X(*Bytes);
  ASSERT_TRUE(X.Loaded);
  EXPECT_EQ(X.Info.num_sequences, 1);
  EXPECT_NEAR(X.Info.seq_data[0].duration / 1000.0, Grid, 0.01);

  TOpenMpt O(*Bytes);
  openmpt_module_set_repeat_count(O.Mod, -1);
  std::vector<float> Chunk(2 * kFramesPerRow);
  for (std::size_t K = 0; K < Expected; ++K) openmpt_module_read_interleaved_float_stereo(O.Mod, kRate, kFramesPerRow, Chunk.data());
  openmpt_module_read_interleaved_float_stereo(O.Mod, kRate, kFramesPerRow / 2, Chunk.data());
  EXPECT_EQ(openmpt_module_get_current_order(O.Mod), 0);
  EXPECT_EQ(openmpt_module_get_current_row(O.Mod), 0);
}

TEST_F(Soundtrack, MasteredWithHeadroomLoudAndNeverSilent) {
  const TLevels L = MeasureLevels(Audio->data(), Frames(), kRate);
  EXPECT_LE(L.PeakDb, -1.0);
  EXPECT_GE(L.Lufs, -16.0);
  EXPECT_LE(L.Lufs, -12.0);
  const std::size_t BeforeTail = RowIndex(kMusicOrders - 1, 0) * kFramesPerRow;
  EXPECT_LT(MeasureLevels(Audio->data(), BeforeTail, kRate).LongestSilence, 2.0);
  // The energy follows the show: the lift is the loudest stretch, the
  // opening and the tail the quietest.
  auto OrderLufs = [&](int First, int Last) {
    const std::size_t A = RowIndex(First, 0) * kFramesPerRow, B = std::min(Frames(), RowIndex(Last + 1, 0) * kFramesPerRow);
    return MeasureLevels(Audio->data() + 2 * A, B - A, kRate).Lufs;
  };
  const double Lift = OrderLufs(26, 30);
  for (auto [First, Last] : {std::pair{0, 1}, {2, 3}, {4, 7}, {8, 11}, {12, 16}, {22, 23}, {31, 34}})
    EXPECT_LT(OrderLufs(First, Last), Lift) << "orders " << First << "-" << Last;
  EXPECT_LT(OrderLufs(0, 0), OrderLufs(4, 7) - 3.0);
  EXPECT_LT(OrderLufs(35, 35), OrderLufs(31, 32) - 3.0);
  // Nothing is left ringing: the tail fades out before the jump back, so the
  // restart swells from near silence as the first time.
  const std::size_t LastRow = RowIndex(kMusicOrders - 1, kMusicTailRows - 1) * kFramesPerRow;
  EXPECT_LT(MeasureLevels(Audio->data() + 2 * LastRow, kFramesPerRow, kRate).RmsDb, -35.0);
}

// The accents the picture is cut to: (order, row, channel, sample).
TEST_F(Soundtrack, AccentsFallWhereTheShowNeedsThem) {
  struct TCase { int Order, Row, Channel, Sample; const char* What; };
  const TCase Cases[] = {
      {1, 0, chArp, insPluck, "the arpeggio enters with the first ring"},
      {1, 48, chFx, insRiser, "the riser into the title"},
      {1, 56, chHit, insImpact, "title word 1"},
      {2, 0, chHit, insImpact, "title word 2"},
      {2, 0, chKick, insKick, "the half-time beat starts"},
      {2, 8, chHit, insImpact, "title word 3"},
      {2, 24, chHit, insImpact, "title word 4"},
      {3, 0, chBass, insSubBass, "the bass enters"},
      {3, 59, chPerc, insOpenHat, "the wreath starts breathing"},
      {4, 0, chCrash, insCrash, "Start at"},
      {4, 8, chHit, insImpact, "the first date"},
      {5, 32, chHit, insImpact, "Deadline"},
      {5, 40, chHit, insImpact, "the second date"},
      {8, 0, chCrash, insCrash, "the gears"},
      {8, 2, chPerc, insClank, "clanks on the offbeats"},
      {12, 0, chCrash, insCrash, "the chain"},
      {17, 0, chHit, insImpact, "the knot"},
      {17, 0, chBass, insAcidMid, "the acid line"},
      {17, 62, chSnare, insSnare, "the cut before order 18"},
      {18, 62, chSnare, insSnare, "the cut before order 19"},
      {19, 62, chSnare, insSnare, "the cut before order 20"},
      {18, 0, chCrash, insCrash, "after the first cut"},
      {19, 0, chHit, insImpact, "the no-joke words"},
      {20, 0, chCrash, insCrash, "after the third cut"},
      {22, 0, chHit, insImpact, "the phoenix"},
      {24, 0, chCrash, insCrash, "the cut at 24"},
      {26, 0, chCrash, insCrash, "the lift"},
      {28, 0, chCrash, insCrash, "the cut at 28"},
      {31, 0, chHit, insImpact, "the epilogue"},
      {31, 0, chArp, insPluck, "11 years"},
      {31, 4, chArp, insPluck, "have"},
      {31, 8, chArp, insPluck, "passed"},
      {32, 0, chArp, insPluck, "One"},
      {32, 4, chArp, insPluck, "question"},
      {32, 8, chArp, insPluck, "still"},
      {32, 12, chArp, insPluck, "remains!"},
      {33, 0, chPad1, insStab, "Can"},
      {33, 8, chPad1, insStab, "You"},
      {33, 16, chPad1, insStab, "Make"},
      {33, 24, chPad1, insStab, "Text"},
      {33, 32, chPad1, insStab, "Mode"},
      {33, 40, chPad1, insStab, "Look"},
      {33, 48, chHit, insImpact, "Good?"},
  };
  TOpenMpt O(*Bytes);
  for (const TCase& C : Cases) EXPECT_EQ(O.Sample(C.Order, C.Row, C.Channel), C.Sample) << C.Order << "." << C.Row << " " << C.What;
  // Each camera cut has a fill in the rows before it.
  for (int Order : {17, 18, 19})
    for (int Row = kMusicRows - 4; Row < kMusicRows; ++Row)
      EXPECT_EQ(O.Sample(Order, Row, chSnare), insSnare) << Order << "." << Row;
  // Before the arpeggio and the bass enter, their channels are silent.
  for (int Row = 0; Row < kMusicRows; ++Row) EXPECT_EQ(O.Sample(0, Row, chArp), 0);
  for (int Row = 0; Row < kMusicRows; ++Row) EXPECT_EQ(O.Sample(2, Row, chBass), 0);
}

std::set<int> SamplesIn(const TOpenMpt& O, int Order) {
  std::set<int> S;
  for (int R = 0; R < openmpt_module_get_pattern_num_rows(O.Mod, Order); ++R)
    for (int C = 0; C < kMusicChannels; ++C)
      if (int I = O.Sample(Order, R, C)) S.insert(I);
  return S;
}

TEST_F(Soundtrack, EachSceneStartsANewSectionDenseEnough) {
  TOpenMpt O(*Bytes);
  for (int Order : {8, 12, 17, 22, 31}) {
    const std::set<int> Before = SamplesIn(O, Order - 1), After = SamplesIn(O, Order);
    std::vector<int> Changed;
    std::set_symmetric_difference(Before.begin(), Before.end(), After.begin(), After.end(), std::back_inserter(Changed));
    EXPECT_GE(Changed.size(), 2u) << "order " << Order << " sounds like the one before";
  }
  int Busiest = 0;
  for (int Order = 0; Order < kMusicOrders; ++Order) {
    std::set<int> Channels;
    for (int R = 0; R < openmpt_module_get_pattern_num_rows(O.Mod, Order); ++R)
      for (int C = 0; C < kMusicChannels; ++C)
        if (O.Sample(Order, R, C)) Channels.insert(C);
    Busiest = std::max(Busiest, static_cast<int>(Channels.size()));
  }
  EXPECT_GE(Busiest, 6);
}

// The lift plays the theme a whole tone up; the epilogue is back in A minor.
TEST_F(Soundtrack, TheLiftTransposesAndTheEpilogueReturns) {
  TOpenMpt O(*Bytes);
  int Notes = 0;
  for (int R = 0; R < kMusicRows; ++R)
    for (auto [Theme, Lift] : {std::pair{4, 26}, {5, 27}}) {
      const int A = O.Note(Theme, R, chLead), B = O.Note(Lift, R, chLead);
      if (A > 0 && A <= 120) {
        EXPECT_EQ(B, A + 2) << "order " << Lift << " row " << R;
        ++Notes;
      }
    }
  EXPECT_GT(Notes, 20);
  constexpr int kAMinor[] = {0, 2, 3, 5, 7, 8, 10};  // from A: A B C D E F G
  for (int Order : {31, 32, 34, 35})
    for (int R = 0; R < openmpt_module_get_pattern_num_rows(O.Mod, Order); ++R)
      for (int C : {chPad1, chPad2, chPad3, chBass, chArp}) {
        const int N = O.Note(Order, R, C);
        if (N <= 0 || N > 120) continue;
        const int FromA = ((N - 1) % 12 + 12 - 9) % 12;
        EXPECT_TRUE(std::find(std::begin(kAMinor), std::end(kAMinor), FromA) != std::end(kAMinor))
            << "order " << Order << " row " << R << " channel " << C << " leaves A minor";
      }
}

}  // namespace
