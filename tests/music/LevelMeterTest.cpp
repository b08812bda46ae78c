#include "music/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;

// A 997 Hz sine at Db dBFS on the chosen channels, Seconds long.
void AppendSine(std::vector<float>& Out, double Seconds, double Db, bool Left, bool Right) {
  const double A = std::pow(10.0, Db / 20.0);
  const int N = static_cast<int>(Seconds * kRate);
  for (int I = 0; I < N; ++I) {
    const float V = static_cast<float>(A * std::sin(2.0 * std::numbers::pi * 997.0 * I / kRate));
    Out.push_back(Left ? V : 0.0f);
    Out.push_back(Right ? V : 0.0f);
  }
}

TEST(LevelMeter, SinesReadAsTheStandardSays) {
  struct TCase {
    bool Left, Right;
    double Peak, Rms, Lufs, SideToMid;
  };
  // A full-scale sine on both channels is 0 LUFS, on one channel -3 LUFS;
  // the same on both is mono, on one alone as much side as mid.
  const TCase Cases[] = {{true, true, -20.0, -23.01, -20.0, -300.0},
                         {true, false, -20.0, -26.02, -23.01, 0.0},
                         {false, true, -20.0, -26.02, -23.01, 0.0}};
  for (const TCase& C : Cases) {
    std::vector<float> W;
    AppendSine(W, 5.0, -20.0, C.Left, C.Right);
    const TLevels L = MeasureLevels(W.data(), W.size() / 2, kRate);
    EXPECT_NEAR(L.PeakDb, C.Peak, 0.01);
    EXPECT_NEAR(L.RmsDb, C.Rms, 0.02);
    EXPECT_NEAR(L.Lufs, C.Lufs, 0.1);
    EXPECT_EQ(L.LongestSilence, 0.0);
    EXPECT_NEAR(L.SideToMidDb, C.SideToMid, 0.01);
    EXPECT_NEAR(L.CentroidHz, 997.0, 2.0);
  }
}

TEST(LevelMeter, GatingIgnoresSilenceWhichIsTimed) {
  std::vector<float> W;
  AppendSine(W, 2.0, -14.0, true, true);
  AppendSine(W, 3.0, -90.0, true, true);
  AppendSine(W, 2.0, -14.0, true, true);
  const TLevels L = MeasureLevels(W.data(), W.size() / 2, kRate);
  EXPECT_NEAR(L.Lufs, -14.0, 0.5);                                    // blocks across the edges count a little
  EXPECT_NEAR(L.RmsDb, -17.01 + 10.0 * std::log10(4.0 / 7.0), 0.05);  // the plain mean counts the gap
  EXPECT_NEAR(L.LongestSilence, 3.0, 0.1);
}

TEST(LevelMeter, CentroidWeighsTonesByTheirPower) {
  // 997 Hz and a tone at 4 x 997 Hz 6 dB down: (1 x 1 + 4 x 0.25) / 1.25.
  std::vector<float> W(2 * kRate);
  for (int I = 0; I < kRate; ++I) {
    const double T = 2.0 * std::numbers::pi * 997.0 * I / kRate;
    W[2 * I] = W[2 * I + 1] = static_cast<float>(0.1 * std::sin(T) + 0.05 * std::sin(4.0 * T));
  }
  EXPECT_NEAR(MeasureLevels(W.data(), kRate, kRate).CentroidHz, 997.0 * 2.0 / 1.25, 5.0);
  // Shorter than one spectrum frame: no centroid.
  EXPECT_EQ(MeasureLevels(W.data(), 1000, kRate).CentroidHz, 0.0);
}

}  // namespace
