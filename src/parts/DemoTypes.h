// The show's plain globals and tick helpers. A demo tick is a signed 32-bit
// count: 4 ticks per music row, 256 per order (PackTick). DemoClock is the one
// value shared with the audio thread: atomic, no locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "raster/Vectors2.h"

class TEmuSurface;
class TEmuSurfaces;

constexpr int kTicksPerRow = 4;
constexpr int kTicksPerOrder = 256;
constexpr int kTicksPerSecond = 50;
// The drawn show: 35 orders. The last part ends here.
constexpr std::int32_t kShowTicks = 35 * kTicksPerOrder;
// The music: the 35 orders and a 36th of 32 rows, black on screen, whose last
// row jumps back to the start. The soundtrack's tests hold the module to it.
constexpr std::int32_t kMusicTicks = kShowTicks + 32 * kTicksPerRow;
// The show's length as every text gives it: orders, ticks, minutes and seconds.
std::string ShowLengthText();

// The 80 x 50 surface every part draws into; not owned (the ASCII device's).
extern TEmuSurface* DisplaySurface;
// An owning list of surfaces that nothing fills; kept for extensions.
extern TEmuSurfaces* Surfaces;
extern std::atomic<std::int32_t> DemoClock;
// The clock back at the show's start.
inline void ResetDemoClock() { DemoClock.store(0); }
// The audio library's handle of the playing module, 0 when none.
extern std::uint32_t MusicHandle;

// Order in bits 8 and up, row in bits 2 to 7.
constexpr std::int32_t PackTick(std::int32_t Order, std::int32_t Row) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(Order) << 8) | (static_cast<std::uint32_t>(Row) << 2));
}

inline TPoint OffsetPoint(TPoint P, std::int32_t DX, std::int32_t DY) { return TPoint{P.X + DX, P.Y + DY}; }
