// Time for the frame timer: a high-resolution counter (absent on some
// systems), a wrapping millisecond count, and a sleep that a signal may cut
// short. Injectable so that timing logic runs against a fake clock in tests.
#pragma once

#include <cstdint>

class TClock {
public:
  virtual ~TClock() = default;
  // Counter steps per second, or 0 when there is no high-resolution counter.
  virtual std::int64_t CounterFrequency() = 0;
  virtual std::int64_t Counter() = 0;
  // Milliseconds since some start; wraps at 2^32.
  virtual std::uint32_t Milliseconds() = 0;
  // Returns early when a signal arrives. 0 only yields.
  virtual void Sleep(int Milliseconds) = 0;
};

// The system's monotonic clock.
TClock& SystemClock();
