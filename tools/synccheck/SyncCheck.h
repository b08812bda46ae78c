// Measures how closely DemoClock follows the music: with the music started
// by LoadMusic, runs a frame timer paced as the show's whose update ticks
// count the clock, and compares the clock at every frame with the packed
// position (PackTick) of the row being heard: the one the audio library
// notified last, which it does when the row reaches the ear.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TSyncReport {
  int Frames = 0;
  int RowsHeard = 0;                // changes of the heard position
  int JumpsBack = 0;                // the heard order went down
  std::int32_t LargestDifference = 0;  // |DemoClock - heard tick|, in ticks
  std::int32_t WorstClock = 0;      // the clock and the heard tick at the worst frame
  std::int32_t WorstHeard = 0;
  // Frames by clock - heard tick, from -kSpread to +kSpread (the ends
  // count everything beyond).
  static constexpr int kSpread = 8;
  std::array<int, 2 * kSpread + 1> Spread{};
};

// False when the loaded audio library cannot say what is being heard.
[[nodiscard]] bool MeasureSync(double Seconds, TSyncReport& Report);

// The audio library's reason for its latest failure, "" when it has none or
// was never loaded.
std::string AudioLibraryError();
