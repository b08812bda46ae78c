// Levels of a rendered interleaved stereo mix, for mastering checks: sample
// peak and RMS in dBFS, integrated loudness in LUFS (K-weighted, gated, after
// ITU-R BS.1770), and the longest stretch of near-silence.
#pragma once

#include <cstddef>

struct TLevels {
  double PeakDb;
  double RmsDb;
  double Lufs;
  double LongestSilence;  // seconds below kSilenceDb in 50 ms windows
};

constexpr double kSilenceDb = -60.0;

TLevels MeasureLevels(const float* Stereo, std::size_t Frames, int Rate);
