/*
 * Implements the clock on CLOCK_MONOTONIC, which does not jump when the wall time is set. The
 * counter and the millisecond count come from the same nanosecond reading.
 */
#include "platform/Clock.h"

#include <sched.h>
#include <time.h>

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;
constexpr std::int64_t kNanosPerMilli = 1000000;

std::int64_t MonotonicNanos() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::int64_t>(Now.tv_sec) * kNanosPerSecond + Now.tv_nsec;
}

class TSystemClock final : public TClock {
public:
  std::int64_t CounterFrequency() override { return kNanosPerSecond; }
  std::int64_t Counter() override { return MonotonicNanos(); }
  // The cast drops the high bits, so the count wraps after about 49.7 days.
  std::uint32_t Milliseconds() override { return static_cast<std::uint32_t>(MonotonicNanos() / kNanosPerMilli); }
  // One nanosleep, not resumed after EINTR: a quit signal must end the wait.
  void Sleep(int Milliseconds) override {
    if (Milliseconds <= 0) {
      sched_yield();
      return;
    }
    // tv_nsec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns.
    const timespec Wait{Milliseconds / 1000, static_cast<long>(Milliseconds % 1000) * kNanosPerMilli};
    nanosleep(&Wait, nullptr);
  }
};

}  // namespace

TClock& SystemClock() {
  static TSystemClock Clock;
  return Clock;
}
