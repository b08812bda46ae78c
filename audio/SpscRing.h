// A fixed-capacity single-producer single-consumer queue: neither side ever
// waits or allocates, so the audio thread can take from it in its callback.
// Push and Pop each fail rather than block when the ring is full or empty.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

template <typename T, std::size_t Capacity>
class TSpscRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");
  static_assert(std::is_trivially_copyable_v<T>);

public:
  // Producer side.
  bool Push(const T& Item) {
    const std::size_t Tail = FTail.load(std::memory_order_relaxed);
    if (Tail - FHead.load(std::memory_order_acquire) == Capacity) return false;
    FItems[Tail & (Capacity - 1)] = Item;
    FTail.store(Tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool Pop(T& Item) {
    const std::size_t Head = FHead.load(std::memory_order_relaxed);
    if (Head == FTail.load(std::memory_order_acquire)) return false;
    Item = FItems[Head & (Capacity - 1)];
    FHead.store(Head + 1, std::memory_order_release);
    return true;
  }

private:
  std::array<T, Capacity> FItems{};
  std::atomic<std::size_t> FHead{0};  // next to pop
  std::atomic<std::size_t> FTail{0};  // next to push
};
