// When each music position will be heard: the audio thread appends (time,
// position) as it renders, any thread asks which position is heard at a
// given time. Lock-free; a reader retries if the writer laps the entry it read.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "shell/BassApi.h"

class THeardLog {
public:
  static constexpr BassDword kNone = 0xFFFFFFFF;

  // Audio thread only; HeardNs must not decrease much (a reader takes the
  // newest entry not later than its time).
  void Add(std::int64_t HeardNs, BassDword Position) {
    const std::uint64_t Index = FCount.load(std::memory_order_relaxed);
    FBegun.store(Index + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    FTimes[Index % kEntries].store(HeardNs, std::memory_order_relaxed);
    FPositions[Index % kEntries].store(Position, std::memory_order_relaxed);
    FCount.store(Index + 1, std::memory_order_release);
  }

  // The newest position heard at NowNs, kNone before the first.
  BassDword At(std::int64_t NowNs) const {
    for (;;) {
      const std::uint64_t Count = FCount.load(std::memory_order_acquire);
      BassDword Found = kNone;
      std::uint64_t Oldest = Count;
      for (std::uint64_t Index = Count; Index > 0 && Count - Index < kEntries;) {
        --Index;
        Oldest = Index;
        if (FTimes[Index % kEntries].load(std::memory_order_relaxed) <= NowNs) {
          Found = FPositions[Index % kEntries].load(std::memory_order_relaxed);
          break;
        }
      }
      std::atomic_thread_fence(std::memory_order_acquire);
      if (FBegun.load(std::memory_order_relaxed) - Oldest <= kEntries) return Found;
    }
  }

private:
  // At least a few device buffers' worth of rows at one entry per sub-block.
  static constexpr std::size_t kEntries = 64;
  std::array<std::atomic<std::int64_t>, kEntries> FTimes{};
  std::array<std::atomic<BassDword>, kEntries> FPositions{};
  std::atomic<std::uint64_t> FBegun{0};
  std::atomic<std::uint64_t> FCount{0};
};
