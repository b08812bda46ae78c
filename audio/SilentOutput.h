// A silent output with a device's timing: its thread renders the mixer one
// buffer at a time, each when the monotonic clock says the buffer before it
// has been heard. Late by any amount (a busy machine, a stopped process
// resumed), it renders at once every buffer that real time has passed, so
// the rows it tells of keep to real time; a stop longer than kMaxCatchUp is
// skipped instead, the music going on from where it stood.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioOutput.h"

class TSilentOutput final : public TAudioOutput {
public:
  static constexpr std::chrono::seconds kMaxCatchUp{2};

  TSilentOutput(TMixer& Mixer, int Rate);
  ~TSilentOutput() override;
  TSilentOutput(const TSilentOutput&) = delete;
  TSilentOutput& operator=(const TSilentOutput&) = delete;

  int Rate() const override { return FRate; }
  int BufferFrames() const override { return kBufferFrames; }
  void Start() override;

private:
  using TClock = std::chrono::steady_clock;
  // As a device's buffer: half of it bounds how far a row's notification
  // strays from the moment the row is due.
  static constexpr int kBufferFrames = 512;

  void Run();
  TClock::duration FramesToTime(std::uint64_t Frames) const;

  TMixer& FMixer;
  int FRate;
  std::vector<float> FBuffer;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStopping = false;  // under FMutex
  std::thread FThread;
};
