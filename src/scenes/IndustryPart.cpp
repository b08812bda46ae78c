#include "scenes/IndustryPart.h"

#include <cmath>
#include <numbers>

#include "parts/DemoTypes.h"
#include "scenes/PartSteps.h"

namespace {

constexpr double kGearScale = 2.0;
constexpr double kWobble = 20.0;  // how far each gear slides along Z
constexpr TVector4 kEye{0.0f, 0.0f, -450.0f, 1.0f};
constexpr TFluxLight kLights[] = {
    {TVector4{-400.0f, 400.0f, -400.0f, 1.0f}, 0.0, 40000.0f, 0xFFFFFF, 0xFFFFFF},
    {TVector4{400.0f, -400.0f, 400.0f, 1.0f}, 0.0, 40000.0f, 0xFFFFFF, 0xFFFFFF},
};

struct TGear {
  TMeshIndex Mesh;
  double SpinDivisor;  // spin about Z = t / SpinDivisor
  double X, Y;
  bool SineWobble;  // Z = 20 sin(t / WobbleDivisor), else the cosine
  double WobbleDivisor;
  std::uint32_t Color;  // stored pixel; the scene draws it opaque whatever the top byte
};

// The small gears spin twice as fast as the large ones and the other way.
constexpr TGear kGears[TIndustryPart::kGearCount] = {
    {TMeshIndex::SmallPinion, 20.0, -90.0, 0.0, false, 30.0, 0x0FF00000},
    {TMeshIndex::LargePinion, -40.0, 80.0, 0.0, true, 35.0, 0x00FF00},
    {TMeshIndex::SmallPinion, 20.0, 80.0, 170.0, false, 75.0, 0x0000FF},
    {TMeshIndex::LargePinion, -40.0, -80.0, 170.0, true, 51.0, 0xFFE000},
};

// The machine's tumble, shared by the gears and the star clouds.
void Tumble(TFluxMatrix& M, std::int32_t Time) {
  M.RotateX(Time / 35.0);
  M.RotateY(Time / 40.0);
  M.RotateZ(Time / 45.0);
}

}  // namespace

TIndustryPart::TIndustryPart() {
  StartTick = PackTick(8, 0);
  EndTick = PackTick(12, 0);
  Stars.AspectRatio = kAspectRatio;
  for (const TFluxLight& Light : kLights) Scene.Lights.Add(Light);
  Scene.AspectRatio = 1.0;
}

TVector3 TIndustryPart::GearPosition(int Gear, std::int32_t Time) {
  const TGear& G = kGears[Gear];
  const double Phase = Time / G.WobbleDivisor;
  const double Z = kWobble * (G.SineWobble ? std::sin(Phase) : std::cos(Phase));
  return TVector3{static_cast<float>(G.X), static_cast<float>(G.Y), static_cast<float>(Z)};
}

void TIndustryPart::Render(std::int32_t Time) {
  constexpr TStarChain kStarTumble = [](TFluxMatrix& M, std::int32_t T, double) { Tumble(M, T); };
  RenderStars(Stars, World, View, Time, kStarTumble, kStarTumble);
  TDemoPart3D::Render(Time);
}

void TIndustryPart::RenderScene(std::int32_t Time) {
  View.LookAt(kEye, OriginVector4, AxisYVector4);
  Scene.Clear();
  for (int I = 0; I < kGearCount; ++I) {
    const TGear& G = kGears[I];
    const TFluxMesh4* Mesh = LibraryMesh(G.Mesh);
    if (!Mesh) continue;
    const TVector3 P = GearPosition(I, Time);
    World.LoadIdentity();
    World.Scale(kGearScale, kGearScale, kGearScale);
    World.RotateX(std::numbers::pi / 2);
    World.RotateZ(Time / G.SpinDivisor);
    World.Translate(P.X, P.Y, P.Z);
    Tumble(World, Time);
    Scene.AddMesh(*Mesh, World.Matrix(), G.Color);
  }
  Scene.Transform(View.Matrix());
  Scene.Render(Canvas);
}
