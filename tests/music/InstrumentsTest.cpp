#include "music/Instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kFullScale = 32768.0;

class Instruments : public testing::Test {
protected:
  static void SetUpTestSuite() { Samples = new std::vector<TItSample>(SynthesiseInstruments()); }
  static void TearDownTestSuite() { delete Samples; }
  // Instrument numbers count from 1, so number 1 is element 0; a 0 would wrap to a huge index.
  static const TItSample& Get(int Number) { return (*Samples)[static_cast<std::size_t>(Number - 1)]; }
  static std::vector<TItSample>* Samples;
};
std::vector<TItSample>* Instruments::Samples = nullptr;

// The period in frames, from the autocorrelation peak near the expected one.
double Period(const std::vector<std::int16_t>& Pcm, std::size_t From, double Expected) {
  const int Lo = static_cast<int>(Expected * 0.85), Hi = static_cast<int>(Expected * 1.18) + 1;
  const std::size_t Window = std::min<std::size_t>(8192, Pcm.size() - From - static_cast<std::size_t>(Hi) - 1);
  std::vector<double> R(static_cast<std::size_t>(Hi + 2));
  for (int Lag = Lo - 1; Lag <= Hi + 1; ++Lag) {
    double Xy = 0.0, Xx = 0.0, Yy = 0.0;
    for (std::size_t I = From; I < From + Window; ++I) {
      const double X = Pcm[I], Y = Pcm[I + static_cast<std::size_t>(Lag)];
      Xy += X * Y, Xx += X * X, Yy += Y * Y;
    }
    R[static_cast<std::size_t>(Lag)] = Xy / std::sqrt(Xx * Yy + 1e-9);
  }
  int Best = Lo;
  for (int Lag = Lo; Lag <= Hi; ++Lag)
    if (R[static_cast<std::size_t>(Lag)] > R[static_cast<std::size_t>(Best)]) Best = Lag;
  const double A = R[static_cast<std::size_t>(Best - 1)], B = R[static_cast<std::size_t>(Best)],
               C = R[static_cast<std::size_t>(Best + 1)];
  return Best + 0.5 * (A - C) / (A - 2.0 * B + C);
}

TEST_F(Instruments, OnePerNumberAllSixteenBitAndAudible) {
  ASSERT_EQ(Samples->size(), static_cast<std::size_t>(insCount));
  for (const TItSample& S : *Samples) {
    ASSERT_FALSE(S.Pcm.empty()) << S.Name;
    const auto [Min, Max] = std::minmax_element(S.Pcm.begin(), S.Pcm.end());
    // The negation is done in int, so a minimum of -32768 gives 32768 without overflow.
    EXPECT_GT(std::max(-*Min, +*Max), 20000) << S.Name;  // uses the 16 bits
  }
}

TEST_F(Instruments, NoDcNoClicksSeamlessLoops) {
  for (const TItSample& S : *Samples) {
    const std::size_t Begin = S.Loop ? S.LoopBegin : 0, End = S.Loop ? S.LoopEnd : S.Pcm.size();
    double Sum = 0.0;
    for (std::size_t I = Begin; I < End; ++I) Sum += S.Pcm[I];
    EXPECT_LT(std::fabs(Sum / static_cast<double>(End - Begin)), 0.002 * kFullScale) << S.Name << ": DC";
    EXPECT_LT(std::abs(S.Pcm.front()), 0.01 * kFullScale) << S.Name << ": starts with a step";
    if (S.Loop) {
      // Periodic content: the frame before the loop end repeats the one before its start.
      EXPECT_LT(std::abs(S.Pcm[End - 1] - S.Pcm[Begin - 1]), 0.02 * kFullScale) << S.Name << ": loop seam";
    } else {
      EXPECT_LT(std::abs(S.Pcm.back()), 0.01 * kFullScale) << S.Name << ": ends with a step";
    }
  }
}

TEST_F(Instruments, PitchedOnesSoundMiddleCAtCFive) {
  // The acids' falling resonance bends their periodicity, not their oscillator.
  struct TCase {
    int Number;
    double Cents;
  };
  const TCase Cases[] = {{insSubBass, 2.0}, {insPad, 2.0},       {insLead, 2.0},     {insStab, 3.0},
                         {insPluck, 2.0},   {insAcidSoft, 30.0}, {insAcidMid, 30.0}, {insAcidHard, 30.0}};
  for (const TCase& C : Cases) {
    const TItSample& S = Get(C.Number);
    const double Expected = S.C5Speed / kMiddleCHz;
    const std::size_t From = S.Loop ? S.LoopBegin : S.Pcm.size() / 10;
    const double Hz = S.C5Speed / Period(S.Pcm, From, Expected);
    EXPECT_NEAR(1200.0 * std::log2(Hz / kMiddleCHz), 0.0, C.Cents) << S.Name << " sounds " << Hz << " Hz";
  }
}

}  // namespace
