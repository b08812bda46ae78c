#include "text/ClassesEx.h"

int TPointList::Add(TPoint Point) {
  FItems.push_back(TPointEntry{Point.X, Point.Y, 0, 0, FNextSerial--});
  return Count() - 1;
}

TPoint TPointList::GetPoint(int Index) const {
  if (Index < 0 || Index >= Count()) return kNoPoint;
  const TPointEntry& E = FItems[static_cast<std::size_t>(Index)];
  return TPoint{E.X, E.Y};
}
