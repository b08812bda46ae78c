#include "music/Soundtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "ModuleReaders.h"
#include "music/Instruments.h"
#include "music/LevelMeter.h"
#include "parts/DemoTypes.h"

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
  // The length the show's texts give is this module's.
  EXPECT_EQ(static_cast<std::int32_t>(Expected) * kTicksPerRow, kMusicTicks);
  EXPECT_NEAR(Grid, static_cast<double>(kMusicTicks) / kTicksPerSecond, 1e-9);
  // The second reader times the song alike.
  TXmp X(*Bytes);
  ASSERT_TRUE(X.Loaded);
  EXPECT_EQ(X.Info.num_sequences, 1);
  EXPECT_NEAR(X.Info.seq_data[0].duration / 1000.0, Grid, 0.01);

  TOpenMpt O(*Bytes);
  openmpt_module_set_repeat_count(O.Mod, -1);
  std::vector<float> Chunk(2 * kFramesPerRow);
  for (std::size_t K = 0; K < Expected; ++K)
    openmpt_module_read_interleaved_float_stereo(O.Mod, kRate, kFramesPerRow, Chunk.data());
  openmpt_module_read_interleaved_float_stereo(O.Mod, kRate, kFramesPerRow / 2, Chunk.data());
  EXPECT_EQ(openmpt_module_get_current_order(O.Mod), 0);
  EXPECT_EQ(openmpt_module_get_current_row(O.Mod), 0);
}

TEST_F(Soundtrack, MasteredWithHeadroomLoudAndNeverSilent) {
  const TLevels L = MeasureLevels(Audio->data(), Frames(), kRate);
  EXPECT_LE(L.PeakDb, -1.0);
  EXPECT_GE(L.Lufs, -16.0);
  EXPECT_LE(L.Lufs, -14.0);
  const std::size_t BeforeTail = RowIndex(kMusicOrders - 1, 0) * kFramesPerRow;
  EXPECT_LT(MeasureLevels(Audio->data(), BeforeTail, kRate).LongestSilence, 2.0);
  // The energy follows the show: the lift is the loudest stretch, the
  // opening and the tail the quietest.
  auto OrderLufs = [&](int First, int Last) {
    const std::size_t A = RowIndex(First, 0) * kFramesPerRow,
                      B = std::min(Frames(), RowIndex(Last + 1, 0) * kFramesPerRow);
    return MeasureLevels(Audio->data() + 2 * A, B - A, kRate).Lufs;
  };
  const double Lift = OrderLufs(26, 30);
  // By RMS as well: the lift clearly over the hardest section, and that over
  // the sections before it.
  auto OrderRms = [&](int First, int Last) {
    const std::size_t A = RowIndex(First, 0) * kFramesPerRow, B = RowIndex(Last + 1, 0) * kFramesPerRow;
    return MeasureLevels(Audio->data() + 2 * A, B - A, kRate).RmsDb;
  };
  const double Techno = OrderRms(17, 21);
  EXPECT_GE(OrderRms(26, 30), Techno + 1.5);
  // No section sags under the one before it: the gears hold the theme's
  // level, the knot climbs over the chain.
  EXPECT_GE(OrderRms(8, 11), OrderRms(4, 7) - 0.5);
  EXPECT_GE(Techno, OrderRms(12, 16) + 1.0);
  for (auto [First, Last] : {std::pair{4, 7}, {8, 11}, {12, 16}}) EXPECT_LT(OrderRms(First, Last), Techno) << First;
  for (auto [First, Last] : {std::pair{0, 1}, {2, 3}, {4, 7}, {8, 11}, {12, 16}, {22, 23}, {31, 34}})
    EXPECT_LT(OrderLufs(First, Last), Lift) << "orders " << First << "-" << Last;
  EXPECT_LT(OrderLufs(0, 0), OrderLufs(4, 7) - 3.0);
  EXPECT_LT(OrderLufs(35, 35), OrderLufs(31, 32) - 3.0);
  // Nothing is left ringing: the tail fades out before the jump back, so the
  // restart swells from near silence as the first time.
  const std::size_t LastRow = RowIndex(kMusicOrders - 1, kMusicTailRows - 1) * kFramesPerRow;
  EXPECT_LT(MeasureLevels(Audio->data() + 2 * LastRow, kFramesPerRow, kRate).RmsDb, -35.0);
}

// Where the picture changes, the music must be heard to change with it.
constexpr std::size_t kFramesPerTick = kFramesPerRow / 4;
constexpr std::size_t kWindowFrames = kRate * 150 / 1000;  // the 150 ms either side of a moment

double RmsDbOver(const std::vector<float>& Audio, std::size_t First, std::size_t Frames) {
  return MeasureLevels(Audio.data() + 2 * First, Frames, kRate).RmsDb;
}

// The level in the 150 ms after a moment against the 150 ms before it.
double LevelJump(const std::vector<float>& Audio, std::size_t Frame) {
  return RmsDbOver(Audio, Frame, kWindowFrames) - RmsDbOver(Audio, Frame - kWindowFrames, kWindowFrames);
}

// Accent strength every 10 ms: how far the mid's power rises over its mean of
// the 50 ms before.
constexpr std::size_t kHop = kRate / 100;
std::vector<double> Accents(const std::vector<float>& Audio) {
  std::vector<double> Power;
  for (std::size_t F = 0; F + kHop <= Audio.size() / 2; F += kHop) {
    double Sum = 0;
    for (std::size_t I = F; I < F + kHop; ++I) {
      const double Mid = 0.5 * (Audio[2 * I] + Audio[2 * I + 1]);
      Sum += Mid * Mid;
    }
    Power.push_back(Sum / kHop);
  }
  std::vector<double> Out(Power.size(), 0.0);
  for (std::size_t K = 5; K < Power.size(); ++K) {
    const double Before = (Power[K - 5] + Power[K - 4] + Power[K - 3] + Power[K - 2] + Power[K - 1]) / 5;
    Out[K] = std::max(0.0, Power[K] - Before);
  }
  return Out;
}

// Milliseconds from Frame to the strongest accent within a quarter second of it.
int StrongestAccentMs(const std::vector<double>& A, std::size_t Frame) {
  const std::size_t At = Frame / kHop, Reach = 25;
  std::size_t Best = At - Reach;
  for (std::size_t K = At - Reach; K <= At + Reach; ++K)
    if (A[K] > A[Best]) Best = K;
  return (static_cast<int>(Best) - static_cast<int>(At)) * 10;
}

TEST_F(Soundtrack, EachSceneCutRisesAndEachLandingIsItsOwnAccent) {
  for (int Order : {8, 12, 17, 22, 26, 31})
    EXPECT_GE(LevelJump(*Audio, RowIndex(Order, 0) * kFramesPerRow), 3.0) << "the cut to order " << Order;
  const std::vector<double> A = Accents(*Audio);
  // The first letters of the title's first and third words and of the two
  // dates land on these ticks.
  for (std::size_t Tick : {520u, 584u, 1096u, 1480u}) {
    const int Ms = StrongestAccentMs(A, Tick * kFramesPerTick);
    EXPECT_LE(std::abs(Ms), 40) << "tick " << Tick << ": the strongest accent is " << Ms << " ms off";
  }
  // The question words flash in over five rows: their accents fall where
  // each is whole.
  for (int Row = 5; Row < 48; Row += 8) {
    const int Ms = StrongestAccentMs(A, RowIndex(33, Row) * kFramesPerRow);
    EXPECT_LE(std::abs(Ms), 40) << "33." << Row << ": the strongest accent is " << Ms << " ms off";
  }
}

// A crash that marks a cut is heard beside the kick under it.
TEST(SoundtrackSamples, TheCrashIsHeardBesideTheKick) {
  const TItModule M = ComposeMusic();
  auto Level = [&](int Instrument) {
    const TItSample& S = M.Samples[static_cast<std::size_t>(Instrument - 1)];
    const std::size_t N = std::min<std::size_t>(S.Pcm.size(), kWindowFrames);
    double Sum = 0;
    for (std::size_t I = 0; I < N; ++I) Sum += static_cast<double>(S.Pcm[I]) * S.Pcm[I];
    return 10 * std::log10(Sum / static_cast<double>(N)) + 20 * std::log10(S.GlobalVolume / 64.0);
  };
  EXPECT_GE(Level(insCrash), Level(insKick) - 4.0);
}

// The hardest section is not mono (its side carries more than a hundredth of
// the mid's power), and the gears sound like metal, not like the bass.
TEST_F(Soundtrack, TechnoIsWideAndTheGearsAreBright) {
  auto Section = [&](int First, int Last) {
    const std::size_t A = RowIndex(First, 0) * kFramesPerRow, B = RowIndex(Last + 1, 0) * kFramesPerRow;
    return MeasureLevels(Audio->data() + 2 * A, B - A, kRate);
  };
  EXPECT_GT(Section(17, 21).SideToMidDb, -20.0);
  EXPECT_GE(Section(8, 11).CentroidHz, 800.0);
}

// The accents the picture is cut to: (order, row, channel, sample).
TEST_F(Soundtrack, AccentsFallWhereTheShowNeedsThem) {
  struct TCase {
    int Order, Row, Channel, Sample;
    const char* What;
  };
  const TCase Cases[] = {
      {1, 0, chArp, insPluck, "the arpeggio enters with the first ring"},
      {1, 48, chFx, insRiser, "the riser into the title"},
      // Words land ten rows after they start sliding in.
      {2, 2, chHit, insImpact, "title word 1 lands"},
      {2, 2, chKick, insKick, "the half-time beat starts as the first word lands"},
      {2, 2, chCrash, insCrash, "with a crash"},
      {2, 10, chHit, insImpact, "title word 2 lands"},
      {2, 18, chHit, insImpact, "title word 3 lands"},
      {2, 34, chHit, insImpact, "title word 4 lands"},
      {3, 0, chBass, insSubBass, "the bass enters"},
      {3, 59, chPerc, insOpenHat, "the wreath starts breathing"},
      {4, 0, chCrash, insCrash, "Start at"},
      {4, 10, chHit, insImpact, "Start at lands"},
      {4, 18, chHit, insImpact, "the first date lands"},
      {5, 42, chHit, insImpact, "Deadline lands"},
      {5, 50, chHit, insImpact, "the second date lands"},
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
      // Epilogue words fade in and show four rows after they start.
      {31, 4, chArp, insPluck, "11 years"},
      {31, 8, chArp, insPluck, "have"},
      {31, 12, chArp, insPluck, "passed"},
      {32, 4, chArp, insPluck, "One"},
      {32, 8, chArp, insPluck, "question"},
      {32, 12, chArp, insPluck, "still"},
      {32, 16, chArp, insPluck, "remains!"},
      // The question words flash in and are whole five rows after they start.
      {33, 5, chPad1, insStab, "Can"},
      {33, 13, chPad1, insStab, "You"},
      {33, 21, chPad1, insStab, "Make"},
      {33, 29, chPad1, insStab, "Text"},
      {33, 37, chPad1, insStab, "Mode"},
      {33, 45, chPad1, insStab, "Look"},
      {33, 53, chHit, insImpact, "Good?"},
  };
  TOpenMpt O(*Bytes);
  for (const TCase& C : Cases)
    EXPECT_EQ(O.Sample(C.Order, C.Row, C.Channel), C.Sample) << C.Order << "." << C.Row << " " << C.What;
  // A pluck as each question word shows, between the stabs on its start.
  for (int Row = 4; Row < 48; Row += 8) EXPECT_EQ(O.Sample(33, Row, chArp), insPluck) << "33." << Row;
  // No hit runs ahead of the words: none while the title words slide in.
  for (int Row = 48; Row < kMusicRows; ++Row) EXPECT_EQ(O.Sample(1, Row, chHit), 0) << "1." << Row;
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
    std::set_symmetric_difference(Before.begin(), Before.end(), After.begin(), After.end(),
                                  std::back_inserter(Changed));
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

namespace {

// Every cell that does something, as libopenmpt shows it, by row and channel.
std::set<std::string> Events(const TOpenMpt& O, int Order) {
  std::set<std::string> E;
  for (int R = 0; R < openmpt_module_get_pattern_num_rows(O.Mod, Order); ++R)
    for (int C = 0; C < kMusicChannels; ++C) {
      const std::string Cell = O.Cell(Order, R, C);
      if (Cell.find_first_not_of(". ") != std::string::npos)
        E.insert(std::to_string(R) + "." + std::to_string(C) + " " + Cell);
    }
  return E;
}

// No order repeats another: none is a copy, and none shares nine in ten of
// its events with another.
TEST_F(Soundtrack, NoPatternRepeatsAnother) {
  TOpenMpt O(*Bytes);
  std::vector<std::set<std::string>> All;
  for (int P = 0; P < kMusicOrders; ++P) All.push_back(Events(O, P));
  for (int P = 0; P < kMusicOrders; ++P)
    for (int Q = P + 1; Q < kMusicOrders; ++Q) {
      std::vector<std::string> Shared;
      std::set_intersection(All[P].begin(), All[P].end(), All[Q].begin(), All[Q].end(), std::back_inserter(Shared));
      const std::size_t Larger = std::max(All[P].size(), All[Q].size());
      EXPECT_LT(static_cast<double>(Shared.size()), 0.9 * static_cast<double>(Larger))
          << "orders " << P << " and " << Q;
    }
}

// The echo channels repeat the lead and the pluck three rows later; across a
// change of key an echo would sound the old key against the new chords.
TEST_F(Soundtrack, NoEchoCarriesAcrossAKeyChange) {
  TOpenMpt O(*Bytes);
  constexpr int kCut = 254;  // libopenmpt's note cut
  for (int Order : {26, 31})
    for (int C : {chLeadEcho, chArpEcho}) {
      EXPECT_EQ(O.Note(Order, 0, C), kCut) << "order " << Order << " channel " << C;
      for (int R = 1; R < 3; ++R)
        EXPECT_EQ(O.Note(Order, R, C), 0) << "order " << Order << "." << R << " channel " << C;
    }
  // Inside the lift every echo is in B minor.
  constexpr int kBMinor[] = {0, 2, 3, 5, 7, 8, 10};  // from B: B C# D E F# G A
  for (int Order = 26; Order <= 30; ++Order)
    for (int R = 0; R < kMusicRows; ++R)
      for (int C : {chLeadEcho, chArpEcho}) {
        const int N = O.Note(Order, R, C);
        if (N <= 0 || N > 120) continue;
        const int FromB = ((N - 1) % 12 + 12 - 11) % 12;
        EXPECT_TRUE(std::find(std::begin(kBMinor), std::end(kBMinor), FromB) != std::end(kBMinor))
            << "order " << Order << " row " << R << " channel " << C;
      }
}

// The lift brings a line of its own under the lifted theme, on a channel the
// theme's first statement leaves silent.
TEST_F(Soundtrack, TheLiftAddsACounterLine) {
  TOpenMpt O(*Bytes);
  int Counter = 0;
  for (int R = 0; R < kMusicRows; ++R) {
    EXPECT_EQ(O.Note(4, R, chDrone), 0);
    if (O.Sample(26, R, chDrone) == insLead) ++Counter;
  }
  EXPECT_GE(Counter, 8);
}

}  // namespace
