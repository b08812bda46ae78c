#include "scenes/IntroPart.h"

#include <cmath>
#include <numbers>

#include "parts/DemoTypes.h"
#include "scenes/PartSteps.h"

namespace {

constexpr std::uint32_t kLinkColors[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
constexpr int kLinkColorCount = sizeof(kLinkColors) / sizeof(kLinkColors[0]);

constexpr double kPi = std::numbers::pi;
constexpr double kTilt = -kPi / 4;  // of the chain's axis and of the star clouds
constexpr double kLinkScale = 0.7;
constexpr double kChainRadius = 200.0;
constexpr double kChainLift = 75.0;
constexpr TVector4 kEye{0.0f, 0.0f, -350.0f, 1.0f};
constexpr TFluxLight kLight{TVector4{-200.0f, 200.0f, -400.0f, 1.0f}, 0.0, 40000.0f, 0xFFFFFF, 0xFFFFFF};

// One link's share of the circle is 2 pi / 20, or 18 degrees, so link 5 sits at pi / 2. The same
// angle is the phase of the roll wave, which therefore meets itself where link 19 joins link 0.
double LinkPlace(int Link) { return 2 * kPi * Link / TIntroPart::kLinkCount; }

void HedraChain(TFluxMatrix& M, std::int32_t Time, double) {
  M.RotateY(-(Time / 20.0));
  M.RotateX(kTilt);
}

void SphereChain(TFluxMatrix& M, std::int32_t Time, double) {
  M.RotateY(-(Time / 50.0));
  M.RotateX(kTilt);
}

}  // namespace

TIntroPart::TIntroPart() {
  StartTick = PackTick(12, 0);
  EndTick = PackTick(17, 0);
  Stars.AspectRatio = kAspectRatio;
  Scene.Lights.Add(kLight);
  Scene.AspectRatio = 1.0;
}

double TIntroPart::RollAngle(std::int32_t Time, int Link) {
  // A swing of up to 2 radians rides on a steady turn. At time 0 link 0 gets 2 + pi / 2 and link 1
  // about 1.90. The extra quarter turn alternates cleanly round the loop because kLinkCount is
  // even.
  const double Roll = std::cos(Time / 25.0 + LinkPlace(Link)) * 2 + Time / 40.0;
  return Link % 2 == 0 ? Roll + kPi / 2 : Roll;
}

std::uint32_t TIntroPart::LinkColor(int Link) { return kLinkColors[Link % kLinkColorCount]; }

void TIntroPart::Render(std::int32_t Time) {
  RenderStars(Stars, World, View, Time, HedraChain, SphereChain);
  TDemoPart3D::Render(Time);
}

void TIntroPart::RenderScene(std::int32_t Time) {
  View.LookAt(kEye, OriginVector4, AxisYVector4);
  Scene.Clear();
  if (const TFluxMesh4* Link = LibraryMesh(TMeshIndex::Chain)) {
    for (int I = 0; I < kLinkCount; ++I) {
      World.LoadIdentity();
      World.Scale(kLinkScale, kLinkScale, kLinkScale);
      World.RotateX(RollAngle(Time, I));
      World.Translate(0, 0, kChainRadius);
      World.RotateY(LinkPlace(I));
      World.RotateY(-(Time / 150.0));
      World.RotateX(kTilt);
      World.Translate(0, kChainLift, 0);
      Scene.AddMesh(*Link, World.Matrix(), LinkColor(I));
    }
  }
  Scene.Transform(View.Matrix());
  Scene.Render(Canvas);
}
