// The frame timer: each Execute is one frame, paced to at most MaxFPS, worth
// Delta update ticks at Speed ticks per second; Process runs the whole ticks
// owed. Owed time counts only across frames that called Process.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Clock.h"

class TEmuTimer;
using TTimerEvent = std::function<void(TEmuTimer& Sender)>;

class TEmuTimer {
public:
  explicit TEmuTimer(TClock& Clock = SystemClock());

  int MaxFPS() const { return FMaxFPS; }
  void SetMaxFPS(int Value);
  double Speed() const { return FSpeed; }
  void SetSpeed(double Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  void SetOnTimer(TTimerEvent Handler) { FOnTimer = std::move(Handler); }
  void SetOnProcess(TTimerEvent Handler) { FOnProcess = std::move(Handler); }

  double Delta() const { return FDelta; }
  double Latency() const { return FLatency; }
  double Accumulator() const { return FAccumulator; }

  void Execute();
  void Process(double Scale);

private:
  static constexpr double kMaxDelta = 100.0;
  static constexpr int kIdleSleepMs = 5;

  double Measure();

  TClock& FClock;
  int FMaxFPS = 0;
  double FSpeed = 0.0;
  bool FEnabled = false;
  TTimerEvent FOnTimer;
  double FDelta = 0.0;
  double FLatency = 0.0;
  double FTickTime = 0.0;
  double FMinFrameTime = 0.0;
  bool FHighRes = false;
  double FCounterToMs = 0.0;
  std::uint32_t FLastTick = 0;
  std::int64_t FLastCounter = 0;
  double FAccumulator = 0.0;
  TTimerEvent FOnProcess;
  bool FProcessed = false;
};
