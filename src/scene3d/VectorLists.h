// Growable element lists: capacity grows in steps of kListGrowStep and never
// shrinks, so filling one by one reallocates once per step and an odd count
// always leaves the spare element the pairwise transform touches. TPoints2 is
// the list of 2D points of a mesh record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "archive/StreamEx.h"
#include "raster/Vectors2.h"

constexpr std::int32_t kListGrowStep = 512;
// The largest capacity the rule can reach without leaving int32.
constexpr std::int32_t kMaxListCapacity = INT32_MAX / kListGrowStep * kListGrowStep;

// Reads an element count and checks, before anything is reserved, that the
// stream still holds that many elements of ElementBytes each: a negative or
// absurd count in a record fails like a short read.
std::int32_t ReadElementCount(TStreamEx& Stream, std::uint32_t ElementBytes);

template <typename T>
class TVectorList {
public:
  TVectorList() = default;
  TVectorList(const TVectorList&) = delete;
  TVectorList& operator=(const TVectorList&) = delete;

  std::int32_t Count() const { return FCount; }
  std::int32_t Capacity() const { return FCapacity; }

  // Capacity becomes the smallest multiple of kListGrowStep >= N, if that is
  // more than it has; the first Count elements are kept.
  void Reserve(std::int32_t N) {
    if (N <= FCapacity) return;
    if (N > kMaxListCapacity) throw std::bad_alloc();
    const std::int32_t Capacity = (N + kListGrowStep - 1) / kListGrowStep * kListGrowStep;
    auto Items = std::make_unique<T[]>(static_cast<std::size_t>(Capacity));
    std::copy_n(FItems.get(), FCount, Items.get());
    FItems = std::move(Items);
    FCapacity = Capacity;
  }

  std::int32_t Add(const T& Item) {
    Reserve(FCount + 1);
    FItems[static_cast<std::size_t>(FCount)] = Item;
    return FCount++;
  }

  void Clear() { FCount = 0; }

  // An int32 count, then the elements exactly as they lie in memory
  // (little-endian 32-bit floats). Count changes only once all were read.
  void LoadFromStream(TStreamEx& Stream) {
    const std::int32_t N = ReadElementCount(Stream, sizeof(T));
    Reserve(N);
    if (N > 0) Stream.ReadBuffer(FItems.get(), static_cast<std::size_t>(N) * sizeof(T));
    FCount = N;
  }

protected:
  T* Elements() const { return FItems.get(); }

private:
  std::unique_ptr<T[]> FItems;
  std::int32_t FCapacity = 0;
  std::int32_t FCount = 0;
};

class TPoints2 : public TVectorList<TPoint2> {
public:
  // Null when Index is outside 0 .. Count - 1.
  TPoint2* Items(std::int32_t Index) const { return Index >= 0 && Index < Count() ? Elements() + Index : nullptr; }
};
