#include "music/ItWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "ModuleReaders.h"

namespace {

// A tick lasts 2.5 / tempo seconds: 2.5 / 125 = 0.02, times 4 ticks a row.
constexpr double kSecondsPerRow = 0.08;  // speed 4 at tempo 125

// Two samples (one looped), three channels, patterns of 32 and 16 rows; the
// last row of the second order jumps back to order 0.
TItModule TinyModule() {
  TItModule M;
  M.Name = "tiny";
  M.Speed = 4;
  M.Tempo = 125;
  M.MixVolume = 64;
  M.Channels = {{16, 64}, {48, 40}, {kItPanCentre, 20}};
  TItSample Loop;
  Loop.Name = "saw";
  for (int I = 0; I < 100; ++I) Loop.Pcm.push_back(static_cast<std::int16_t>(I * 300 - 15000));
  Loop.Loop = true;
  Loop.LoopBegin = 10;
  Loop.LoopEnd = 100;
  Loop.Volume = 50;
  Loop.C5Speed = 22050;
  TItSample Hit;
  Hit.Name = "hit";
  Hit.Pcm = {32767, -32768, 1, -1, 0};
  M.Samples = {Loop, Hit};
  TItPattern A(32, 3), B(16, 3);
  A.At(0, 0) = {kItNoteC5, 1, 40, 0, 0};
  A.At(1, 0) = {kItNoteC5, 1, 40, 0, 0};  // same fields: mask repeat bits
  A.At(2, 0) = {kItNoteC5 + 7, 1, kItNoVolume, 0, 0};
  A.At(4, 2) = {36, 2, kItNoVolume, ItCommand('D'), 0x04};
  A.At(5, 2) = {kItNoteCut, 0, kItNoVolume, 0, 0};
  A.At(31, 1) = {kItNoNote, 0, 64, 0, 0};
  B.At(3, 1) = {kItNoteOff, 0, kItNoVolume, 0, 0};
  B.At(15, 2) = {kItNoNote, 0, kItNoVolume, ItCommand('B'), 0};
  M.Patterns = {A, B};
  M.Orders = {0, 1};
  return M;
}

TEST(ItWriter, BothReadersSeeTheSameShape) {
  const std::vector<std::uint8_t> Bytes = WriteItModule(TinyModule());
  TOpenMpt O(Bytes);
  ASSERT_NE(O.Mod, nullptr);
  TXmp X(Bytes);
  // Info.mod stays null after a failed load, so the checks below must not run then.
  ASSERT_TRUE(X.Loaded);
  EXPECT_EQ(openmpt_module_get_num_orders(O.Mod), 2);
  EXPECT_EQ(X.SongOrders(), 2);
  EXPECT_EQ(openmpt_module_get_num_patterns(O.Mod), 2);
  EXPECT_EQ(X.Info.mod->pat, 2);
  EXPECT_EQ(openmpt_module_get_num_samples(O.Mod), 2);
  EXPECT_EQ(X.Info.mod->smp, 2);
  EXPECT_EQ(openmpt_module_get_num_channels(O.Mod), 3);
  EXPECT_EQ(X.Info.mod->chn, 3);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(O.Mod, 0), 32);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(O.Mod, 1), 16);
  EXPECT_EQ(X.Info.mod->spd, 4);
  EXPECT_EQ(X.Info.mod->bpm, 125);
  EXPECT_EQ(openmpt_module_get_current_speed(O.Mod), 4);
  EXPECT_EQ(openmpt_module_get_current_tempo(O.Mod), 125);
  EXPECT_EQ(O.Metadata("title"), "tiny");
}

TEST(ItWriter, PackedCellsReadBack) {
  const std::vector<std::uint8_t> Bytes = WriteItModule(TinyModule());
  TOpenMpt O(Bytes);
  ASSERT_NE(O.Mod, nullptr);
  struct TCase {
    int Pattern, Row, Channel;
    const char* Text;
  };
  const TCase Cases[] = {
      // libopenmpt shows the volume column in hex: v28 is 40.
      {0, 0, 0, "C-5 01v28 ..."}, {0, 1, 0, "C-5 01v28 ..."}, {0, 2, 0, "G-5 01 .. ..."},
      {0, 4, 2, "C-3 02 .. D04"}, {0, 5, 2, "^^^ .. .. ..."}, {0, 31, 1, "... ..v40 ..."},
      {0, 3, 0, "... .. .. ..."}, {1, 3, 1, "=== .. .. ..."}, {1, 15, 2, "... .. .. B00"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(O.Cell(C.Pattern, C.Row, C.Channel), C.Text) << C.Pattern << ":" << C.Row << ":" << C.Channel;
}

TEST(ItWriter, SamplesReadBackExactly) {
  const TItModule M = TinyModule();
  TXmp X(WriteItModule(M));
  ASSERT_TRUE(X.Loaded);
  for (int I = 0; I < 2; ++I) {
    const xmp_sample& S = X.Info.mod->xxs[I];
    const TItSample& Want = M.Samples[static_cast<std::size_t>(I)];
    ASSERT_EQ(S.len, static_cast<int>(Want.Pcm.size()));
    EXPECT_NE(S.flg & XMP_SAMPLE_16BIT, 0);
    EXPECT_EQ((S.flg & XMP_SAMPLE_LOOP) != 0, Want.Loop);
    if (Want.Loop) {
      EXPECT_EQ(S.lps, static_cast<int>(Want.LoopBegin));
      EXPECT_EQ(S.lpe, static_cast<int>(Want.LoopEnd));
    }
    const auto* Pcm = reinterpret_cast<const std::int16_t*>(S.data);
    for (std::size_t F = 0; F < Want.Pcm.size(); ++F)
      ASSERT_EQ(Pcm[F], Want.Pcm[F]) << "sample " << I << " frame " << F;
  }
  EXPECT_EQ(X.Info.mod->xxi[0].sub[0].vol, 50);
}

TEST(ItWriter, JumpBackEndsTheSongAndLoopsWhenRepeating) {
  const std::vector<std::uint8_t> Bytes = WriteItModule(TinyModule());
  TOpenMpt O(Bytes);
  ASSERT_NE(O.Mod, nullptr);
  // The song ends where the jump returns to a row already played: 32 + 16 rows, 3.84 seconds.
  EXPECT_NEAR(openmpt_module_get_duration_seconds(O.Mod), 48 * kSecondsPerRow, 1e-6);
  // -1 repeats forever; playing once, the module would run out after row 48 and the full reads
  // below would fail.
  openmpt_module_set_repeat_count(O.Mod, -1);
  // 3528 stereo frames are 0.08 seconds at 44.1 kHz, so each read advances exactly one row.
  std::vector<float> Buffer(2 * 3528);
  bool SawOrder1 = false;
  int OrderAfter = -1;
  // 32 rows of order 0, 16 of order 1, then two after the jump. The second of those keeps the
  // final position clear of the boundary between orders.
  for (int Row = 0; Row < 50; ++Row) {
    ASSERT_EQ(openmpt_module_read_interleaved_float_stereo(O.Mod, 44100, 3528, Buffer.data()), 3528u);
    SawOrder1 |= openmpt_module_get_current_order(O.Mod) == 1;
    if (Row == 49) OrderAfter = openmpt_module_get_current_order(O.Mod);
  }
  EXPECT_TRUE(SawOrder1);
  EXPECT_EQ(OrderAfter, 0);
}

TEST(ItWriter, RejectsWhatTheFormatCannotHold) {
  struct TCase {
    const char* Name;
    void (*Break)(TItModule&);
  };
  const TCase Cases[] = {
      {"order past patterns", [](TItModule& M) { M.Orders.push_back(2); }},
      {"no channels", [](TItModule& M) { M.Channels.clear(); }},
      {"pattern narrower than module", [](TItModule& M) { M.Patterns[1] = TItPattern(16, 2); }},
      {"missing sample", [](TItModule& M) { M.Patterns[0].At(9, 1).Sample = 3; }},
      {"note too high", [](TItModule& M) { M.Patterns[0].At(9, 1).Note = 120; }},
      {"loop past the end", [](TItModule& M) { M.Samples[0].LoopEnd = 101; }},
      {"empty loop", [](TItModule& M) { M.Samples[0].LoopBegin = 100; }},
      {"tempo too low", [](TItModule& M) { M.Tempo = 31; }},
  };
  for (const TCase& C : Cases) {
    TItModule M = TinyModule();
    C.Break(M);
    EXPECT_THROW(WriteItModule(M), std::invalid_argument) << C.Name;
  }
  EXPECT_THROW(TItPattern(0, 4), std::invalid_argument);
  EXPECT_THROW(TinyModule().Patterns[0].At(32, 0), std::out_of_range);
}

}  // namespace
