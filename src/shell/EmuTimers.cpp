/*
 * Measures the time between frames, turns it into update ticks and runs the whole ones. Execute
 * measures, adds to the accumulator and calls the timer handler; Process, which that handler may
 * call, spends the accumulator and allows the next Execute to add to it.
 */
#include "shell/EmuTimers.h"

#include <cmath>

namespace {
constexpr double kMsPerSecond = 1000.0;
constexpr double kDefaultSpeed = 60.0;
constexpr int kDefaultMaxFPS = 100;
}  // namespace

TEmuTimer::TEmuTimer(TClock& Clock) : FClock(Clock) {
  SetSpeed(kDefaultSpeed);
  SetMaxFPS(kDefaultMaxFPS);
  const std::int64_t Frequency = FClock.CounterFrequency();
  FHighRes = Frequency > 0;
  if (FHighRes) {
    FCounterToMs = kMsPerSecond / static_cast<double>(Frequency);
    FLastCounter = FClock.Counter();
  } else {
    FLastTick = FClock.Milliseconds();
  }
}

void TEmuTimer::SetMaxFPS(int Value) {
  // At least 1, so the division below is never by zero.
  FMaxFPS = Value < 1 ? 1 : Value;
  FMinFrameTime = kMsPerSecond / FMaxFPS;
}

void TEmuTimer::SetSpeed(double Value) {
  FSpeed = Value >= 1.0 ? Value : 1.0;  // a NaN fails the test too
  FTickTime = kMsPerSecond / FSpeed;
}

double TEmuTimer::Measure() {
  if (FHighRes) {
    const std::int64_t Now = FClock.Counter();
    const double Ms = static_cast<double>(Now - FLastCounter) * FCounterToMs;
    FLastCounter = Now;
    return Ms;
  }
  // Unsigned difference: a wrap of the count still gives the true interval.
  const std::uint32_t Now = FClock.Milliseconds();
  const std::uint32_t Ms = Now - FLastTick;
  FLastTick = Now;
  return static_cast<double>(Ms);
}

void TEmuTimer::Execute() {
  // Measured while disabled too, so a long pause is not owed as ticks on enabling.
  FLatency = Measure();
  if (!FEnabled) {
    FClock.Sleep(kIdleSleepMs);
    return;
  }
  // At 100 FPS a frame of 4 ms sleeps 6 ms; that sleep counts in the next measurement.
  if (FLatency < FMinFrameTime) FClock.Sleep(static_cast<int>(std::nearbyint(FMinFrameTime - FLatency)));
  FDelta = FLatency / FTickTime;
  // Limits the catch-up after a stall: 10 s at speed 60 would be 600 ticks and becomes 100.
  if (FDelta > kMaxDelta) FDelta = kMaxDelta;
  if (FProcessed) {
    FAccumulator += FDelta;
    FProcessed = false;
  }
  if (FOnTimer) FOnTimer(*this);
}

void TEmuTimer::Process(double Scale) {
  FProcessed = true;
  // Truncated, so the fraction stays owed: with Scale 1, 2.5 runs two ticks and leaves 0.5.
  const auto Ticks = static_cast<std::int64_t>(FAccumulator * Scale);
  if (Ticks < 1) return;
  if (FOnProcess)
    for (std::int64_t I = 0; I < Ticks; ++I) FOnProcess(*this);
  FAccumulator -= static_cast<double>(Ticks);
}
