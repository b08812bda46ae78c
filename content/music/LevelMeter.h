// Levels of a rendered interleaved stereo mix, for mastering checks: sample
// peak and RMS in dBFS, integrated loudness in LUFS (K-weighted, gated, after
// ITU-R BS.1770), the longest stretch of near-silence, the stereo width and
// how bright the mix is.
#pragma once

#include <cstddef>

struct TLevels {
  double PeakDb;
  double RmsDb;
  double Lufs;
  double LongestSilence;  // seconds below kSilenceDb in 50 ms windows
  double SideToMidDb;     // power of (L - R) over that of (L + R); very low for mono
  double CentroidHz;      // power-weighted mean frequency of the mid; 0 when too short to tell
};

constexpr double kSilenceDb = -60.0;

TLevels MeasureLevels(const float* Stereo, std::size_t Frames, int Rate);
