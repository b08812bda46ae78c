// Measures how closely DemoClock follows the music: with the music started
// by LoadMusic, runs a frame timer paced as the show's whose update ticks
// count the clock, and compares the clock at every frame with the packed
// position (PackTick) of the row being heard: the one the audio library
// notified last, which it does when the row reaches the ear. Real time
// says how many rows were due: the music plays a row every kTicksPerRow
// update ticks.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

// One frame, as it was about to draw.
struct TSyncSample {
  std::chrono::steady_clock::time_point At;
  std::int32_t Clock = 0;      // DemoClock
  std::int32_t Heard = 0;      // the heard row's tick
  std::int64_t HeardRows = 0;  // rows heard since playback started
};

struct TSyncReport {
  int Frames = 0;
  std::int64_t RowsHeard = 0;          // from the first frame to the last
  double RowsDue = 0.0;                // in that time, by the clock on the wall
  int JumpsBack = 0;                   // the heard order went down
  std::int32_t LargestDifference = 0;  // |DemoClock - heard tick|, in ticks
  std::int32_t WorstClock = 0;         // the clock and the heard tick at the worst frame
  std::int32_t WorstHeard = 0;
  // Frames by clock - heard tick, from -kSpread to +kSpread (the ends
  // count everything beyond).
  static constexpr int kSpread = 8;
  std::array<int, 2 * kSpread + 1> Spread{};
  std::vector<TSyncSample> Samples;  // every frame
};

// False when the loaded audio library cannot say what is being heard.
[[nodiscard]] bool MeasureSync(double Seconds, TSyncReport& Report);

// How many rows are due in Seconds of real time.
double RowsDue(double Seconds);
