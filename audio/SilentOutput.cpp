#include "SilentOutput.h"

#include "AudioMixer.h"

TSilentOutput::TSilentOutput(TMixer& Mixer, int Rate)
    : FMixer(Mixer), FRate(Rate), FBuffer(static_cast<std::size_t>(TMixer::kChannels * kBufferFrames)) {}

TSilentOutput::~TSilentOutput() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard Lock(FMutex);
    FStopping = true;
  }
  FWake.notify_one();
  FThread.join();
}

void TSilentOutput::Start() {
  FThread = std::thread([this] { Run(); });
}

TSilentOutput::TClock::duration TSilentOutput::FramesToTime(std::uint64_t Frames) const {
  // Whole seconds apart, so that no product overflows however long it plays.
  const auto Rate = static_cast<std::uint64_t>(FRate);
  const std::chrono::nanoseconds Part(static_cast<std::int64_t>((Frames % Rate) * 1'000'000'000 / Rate));
  return std::chrono::duration_cast<TClock::duration>(std::chrono::seconds(Frames / Rate) + Part);
}

void TSilentOutput::Run() {
  std::unique_lock Lock(FMutex);
  // Frame F of the stream is due at Start + F / Rate; the buffer starting
  // there is rendered then, and heard a buffer later, as from a device.
  TClock::time_point Start = TClock::now();
  std::uint64_t Rendered = 0;
  while (!FStopping) {
    const TClock::time_point Now = TClock::now();
    const TClock::time_point Due = Start + FramesToTime(Rendered);
    if (Due > Now) {
      FWake.wait_until(Lock, Due, [this] { return FStopping; });
      continue;
    }
    if (Now - Due > kMaxCatchUp) Start = Now - FramesToTime(Rendered);
    Lock.unlock();
    FMixer.Render(FBuffer.data(), kBufferFrames);
    Lock.lock();
    Rendered += kBufferFrames;
  }
}
