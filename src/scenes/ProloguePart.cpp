#include "scenes/ProloguePart.h"

#include <cmath>
#include <numbers>

#include "parts/DemoTypes.h"
#include "scenes/PartSteps.h"

namespace {

constexpr int kRingCount = 20;
constexpr std::uint32_t kRingColors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
constexpr int kRingColorCount = sizeof(kRingColors) / sizeof(kRingColors[0]);
constexpr double kRingRadius = 150.0;
constexpr double kTwoPi = 2 * std::numbers::pi;

constexpr double kSceneEyeZ = -400.0;

// Phase starts, as music positions (order, row).
constexpr std::int32_t kFirstRing = PackTick(1, 0);
constexpr std::int32_t kGrowStart = PackTick(1, 55);
constexpr std::int32_t kWreathDone = PackTick(2, 32);
constexpr std::int32_t kFoldStart = PackTick(3, 59);
constexpr double kFoldRate = 33.0;

constexpr TFluxLight kLight{TVector4{0.0f, 0.0f, -400.0f, 1.0f}, 0.0, 40000.0f, 0xFFFFFF, 0xFFFFFF};

// The shared tumble of every object: about X (with a per-object offset),
// then Z, then Y.
void Tumble(TFluxMatrix& M, std::int32_t Time, double OffsetX) {
  // The offset joins the first turn alone, so a ring keeps its place in the wreath while the later
  // turns move the wreath as one body.
  M.RotateX(Time / 45.0 + OffsetX);
  M.RotateZ(Time / 57.0);
  M.RotateY(-Time / 53.0);
}

}  // namespace

TProloguePart::TProloguePart() {
  StartTick = PackTick(0, 0);
  EndTick = PackTick(8, 0);
  Stars.AspectRatio = kAspectRatio;
  Scene.Lights.Add(kLight);
  Scene.AspectRatio = 1.0;
}

int TProloguePart::LastRing(std::int32_t Time) {
  if (Time < kFirstRing) return -1;
  if (Time < kGrowStart) return 0;
  if (Time < kWreathDone)
    return static_cast<int>(RoundToInt(double(Time - kGrowStart) / (kWreathDone - kGrowStart) * 18)) + 1;
  return kRingCount - 1;
}

double TProloguePart::RingSpacing(std::int32_t Time) {
  // The cosine starts at 1, so the fold begins without a jump. About 52 ticks later the spacing is
  // 0 and the rings coincide; about 104 ticks in, it is -2 pi and the wreath is open again,
  // mirrored.
  return Time < kFoldStart ? kTwoPi : std::cos((Time - kFoldStart) / kFoldRate) * kTwoPi;
}

void TProloguePart::Render(std::int32_t Time) {
  // For the stars, Tumble's offset receives the mesh scale, so their X angle sways as they grow
  // and shrink.
  RenderStars(Stars, World, View, Time, Tumble, Tumble);
  TDemoPart3D::Render(Time);
}

void TProloguePart::RenderScene(std::int32_t Time) {
  View.LookAt(TVector4{0.0f, 0.0f, float(kSceneEyeZ), 1.0f}, OriginVector4, AxisYVector4);
  Scene.Clear();
  const TFluxMesh4* Ring = LibraryMesh(TMeshIndex::Ring);
  const int Last = Ring ? LastRing(Time) : -1;
  const double Spacing = RingSpacing(Time);
  for (int I = 0; I <= Last; ++I) {
    World.LoadIdentity();
    World.Translate(0, kRingRadius, 0);
    Tumble(World, Time, I * Spacing / kRingCount);
    Scene.AddMesh(*Ring, World.Matrix(), kRingColors[I % kRingColorCount]);
  }
  Scene.Transform(View.Matrix());
  Scene.Render(Canvas);
}
