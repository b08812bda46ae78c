/*
 * Checks that TPointList numbers points from 0 while their serials count down from the largest
 * 32-bit value, and that an index outside the list, also after Clear, yields kNoPoint.
 */
#include <gtest/gtest.h>

#include <limits>

#include "text/ClassesEx.h"

TEST(PointList, SerialsCountDownAndOutsideIndicesGiveTheMarkerPoint) {
  TPointList list;
  EXPECT_EQ(list.Add(TPoint{3, -4}), 0);
  EXPECT_EQ(list.Add(TPoint{-7, 9}), 1);
  EXPECT_EQ(list.GetPoint(1), (TPoint{-7, 9}));
  EXPECT_EQ(list.Entry(0).Serial, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(list.Entry(1).Serial, std::numeric_limits<std::int32_t>::max() - 1);
  EXPECT_EQ(list.Entry(1).Data0, 0);
  for (int i : {-1, 2}) EXPECT_EQ(list.GetPoint(i), TPointList::kNoPoint);
  list.Clear();
  EXPECT_EQ(list.GetPoint(0), TPointList::kNoPoint);
  EXPECT_EQ(list.Count(), 0);
}
