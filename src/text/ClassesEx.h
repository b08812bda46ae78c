// A growable list of integer points, each tagged with a serial number that
// counts down from the largest int32, one per point ever added to the list.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "raster/Vectors2.h"

struct TPointEntry {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Data0 = 0;
  std::int32_t Data1 = 0;
  std::int32_t Serial = 0;
};

class TPointList {
public:
  // What GetPoint answers for an index outside the list.
  static constexpr TPoint kNoPoint{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};

  int Add(TPoint Point);
  TPoint GetPoint(int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  const TPointEntry& Entry(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  void Clear() { FItems.clear(); }

private:
  std::vector<TPointEntry> FItems;
  std::int32_t FNextSerial = std::numeric_limits<std::int32_t>::max();
};
