// The two wheels mesh as the industry scene turns them: teeth reach into the
// other wheel's gaps and never run into its teeth.
#include "Gears.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using meshes::TLoop;
using meshes::TVec2;

constexpr double kSceneScale = 2;

// The outline as the scene places it: scaled, spun about the axis, moved.
TLoop Placed(const TLoop& Outline, double Spin, TVec2 At) {
  TLoop L;
  const double C = std::cos(Spin), S = std::sin(Spin);
  for (const TVec2& P : Outline)
    L.push_back({kSceneScale * (P.X * C - P.Y * S) + At.X, kSceneScale * (P.X * S + P.Y * C) + At.Y});
  return L;
}

// Points along every edge, so that a corner cutting an edge is seen too.
bool Overlap(const TLoop& A, const TLoop& B) {
  for (const auto& [From, Into] : {std::pair{&A, &B}, std::pair{&B, &A}})
    for (std::size_t I = 0; I < From->size(); ++I)
      for (int K = 0; K < 4; ++K) {
        const TVec2 P = (*From)[I], Q = (*From)[(I + 1) % From->size()];
        if (meshes::Contains(*Into, {P.X + (Q.X - P.X) * K / 4, P.Y + (Q.Y - P.Y) * K / 4})) return true;
      }
  return false;
}

// How far the small wheel's outline reaches inside the large wheel's tip circle.
double Engagement(const TLoop& Small, TVec2 LargeCentre, double LargeTip) {
  double Deepest = -1e9;
  for (const TVec2& P : Small)
    Deepest = std::max(Deepest, LargeTip - std::hypot(P.X - LargeCentre.X, P.Y - LargeCentre.Y));
  return Deepest;
}

TEST(Gears, PairsMeshThroughAWholeToothPeriod) {
  const meshes::TGearShape Small = meshes::PinionShape(20), Large = meshes::PinionShape(40);
  const TLoop SmallOutline = meshes::GearOutline(Small), LargeOutline = meshes::GearOutline(Large);
  const double LargeTip = kSceneScale * (Large.Module * Large.Teeth / 2 + Large.Module);
  // Small wheel beside the large one along X, and straight above it.
  const TVec2 Placements[][2] = {{{-90, 0}, {80, 0}}, {{80, 170}, {80, 0}}};
  for (const auto& [SmallAt, LargeAt] : Placements)
    for (int Step = 0; Step <= 24; ++Step) {
      const double T = 2 * std::numbers::pi * 20 * Step / (24 * Small.Teeth);  // one small tooth pitch
      SCOPED_TRACE(testing::Message() << "small at " << SmallAt.Y << ", t " << T);
      const TLoop S = Placed(SmallOutline, T / 20, SmallAt), L = Placed(LargeOutline, -T / 40, LargeAt);
      EXPECT_FALSE(Overlap(S, L));
      EXPECT_GT(Engagement(S, LargeAt, LargeTip), 1.5 * kSceneScale * Small.Module);
    }
}

TEST(Gears, WrongToothPhaseCollides) {
  meshes::TGearShape Large = meshes::PinionShape(40);
  Large.ToothPhase = 0;  // tooth against tooth on the line of centres
  const TLoop S = Placed(meshes::GearOutline(meshes::PinionShape(20)), 0, {-90, 0});
  EXPECT_TRUE(Overlap(S, Placed(meshes::GearOutline(Large), 0, {80, 0})));
}

}  // namespace
