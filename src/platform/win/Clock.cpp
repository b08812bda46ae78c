#include "platform/Clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// needs windows.h first
#include <mmsystem.h>

namespace {

constexpr UINT kTimerPeriodMs = 1;

// The performance counter where the system has one; the tick count wraps at
// 2^32 ms as the interface says. Sleeps are alertable; the system's timer
// runs at 1 ms while the clock exists, so a sleep of the frame timer's few
// milliseconds is not rounded up to the default 15.6 ms.
class TSystemClock final : public TClock {
public:
  TSystemClock() {
    LARGE_INTEGER Frequency;
    FFrequency = QueryPerformanceFrequency(&Frequency) ? Frequency.QuadPart : 0;
    timeBeginPeriod(kTimerPeriodMs);
  }
  ~TSystemClock() override { timeEndPeriod(kTimerPeriodMs); }
  TSystemClock(const TSystemClock&) = delete;
  TSystemClock& operator=(const TSystemClock&) = delete;

  std::int64_t CounterFrequency() override { return FFrequency; }
  std::int64_t Counter() override {
    LARGE_INTEGER Now;
    return QueryPerformanceCounter(&Now) ? Now.QuadPart : 0;
  }
  std::uint32_t Milliseconds() override { return static_cast<std::uint32_t>(GetTickCount64()); }
  void Sleep(int Milliseconds) override { SleepEx(Milliseconds > 0 ? static_cast<DWORD>(Milliseconds) : 0, TRUE); }

private:
  std::int64_t FFrequency = 0;
};

}  // namespace

TClock& SystemClock() {
  static TSystemClock Clock;
  return Clock;
}
