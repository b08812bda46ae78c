#include "parts/DemoTypes.h"

#include <cstdio>

TEmuSurface* DisplaySurface = nullptr;
TEmuSurfaces* Surfaces = nullptr;
std::atomic<std::int32_t> DemoClock{0};
std::uint32_t MusicHandle = 0;

std::string ShowLengthText() {
  constexpr int kOrders = (kMusicTicks + kTicksPerOrder - 1) / kTicksPerOrder;
  constexpr int kCentiseconds = kMusicTicks * 100 / kTicksPerSecond;
  static_assert(kMusicTicks * 100 % kTicksPerSecond == 0, "the length is a whole number of hundredths");
  char Text[96];
  std::snprintf(Text, sizeof Text, "%d orders, %d ticks, %d min %d.%02d s", kOrders, kMusicTicks, kCentiseconds / 6000,
                kCentiseconds / 100 % 60, kCentiseconds % 100);
  return Text;
}
