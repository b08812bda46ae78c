/*
 * Serves the program's clock from the browser page's timer, and sleeps by yielding to the page.
 */
#include "platform/Clock.h"

#include <emscripten.h>

#include "platform/web/Yield.h"

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr double kMicrosPerMilli = 1000.0;

// performance.now(): monotonic, in milliseconds with a fraction.
class TPageClock final : public TClock {
public:
  std::int64_t CounterFrequency() override { return kMicrosPerSecond; }
  std::int64_t Counter() override { return static_cast<std::int64_t>(emscripten_get_now() * kMicrosPerMilli); }
  std::uint32_t Milliseconds() override {
    // Through 64 bits the count wraps at 2^32; converting a larger double straight to 32 bits
    // would be undefined.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
  }
  void Sleep(int Milliseconds) override { YieldToPage(Milliseconds > 0 ? Milliseconds : 0); }
};

}  // namespace

TClock& SystemClock() {
  static TPageClock Clock;
  return Clock;
}
