#include <gtest/gtest.h>

#include <limits>

#include "text/ClassesEx.h"

TEST(PointList, SerialsCountDownAndOutsideIndicesGiveTheMarkerPoint) {
  TPointList List;
  EXPECT_EQ(List.Add(TPoint{3, -4}), 0);
  EXPECT_EQ(List.Add(TPoint{-7, 9}), 1);
  EXPECT_EQ(List.GetPoint(1), (TPoint{-7, 9}));
  EXPECT_EQ(List.Entry(0).Serial, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(List.Entry(1).Serial, std::numeric_limits<std::int32_t>::max() - 1);
  EXPECT_EQ(List.Entry(1).Data0, 0);
  for (int I : {-1, 2}) EXPECT_EQ(List.GetPoint(I), TPointList::kNoPoint);
  List.Clear();
  EXPECT_EQ(List.GetPoint(0), TPointList::kNoPoint);
  EXPECT_EQ(List.Count(), 0);
}
