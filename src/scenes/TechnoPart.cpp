#include "scenes/TechnoPart.h"

#include "parts/DemoTypes.h"
#include "scenes/PartSteps.h"

namespace {

constexpr std::uint32_t kKnotColor = 0xFFFFFF;
constexpr std::int32_t kStart = PackTick(17, 0);

// Two rows before an order starts, relative to the part's start.
constexpr std::int32_t CutBefore(std::int32_t Order) { return PackTick(Order, 0) - 2 * kTicksPerRow - kStart; }

// Times are relative to the part and must ascend, as EyeAt keeps the last one reached. The first
// entry starts at 0 so that the part's opening has a camera.
constexpr TCameraCut kCuts[] = {
    {0, TVector4{0.0f, 0.0f, -200.0f, 1.0f}},
    {CutBefore(18), TVector4{0.0f, 0.0f, 200.0f, 1.0f}},
    {CutBefore(19), TVector4{0.0f, 50.0f, 50.0f, 1.0f}},
    {CutBefore(20), TVector4{-75.0f, -75.0f, -100.0f, 1.0f}},
};

constexpr TVector4 kBases[TTechnoPart::kLightCount] = {
    {400.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 400.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 400.0f, 1.0f}};
constexpr std::uint32_t kLightColors[TTechnoPart::kLightCount] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr double kLightRange = 4000.0;

// The second pass turns by the same angles in other orders.
constexpr TOrbit kOrbits[TTechnoPart::kPassCount][TTechnoPart::kLightCount] = {
    {
        {kBases[0], {{TAxis::Z, -50}, {TAxis::Y, -60}, {TAxis::X, -70}}},
        {kBases[1], {{TAxis::Y, 55}, {TAxis::Z, -40}, {TAxis::X, -65}}},
        {kBases[2], {{TAxis::X, 70}, {TAxis::Z, -75}, {TAxis::Y, -85}}},
    },
    {
        {kBases[0], {{TAxis::Z, -50}, {TAxis::X, -70}, {TAxis::Y, -60}}},
        {kBases[1], {{TAxis::Z, -40}, {TAxis::Y, 55}, {TAxis::X, -65}}},
        {kBases[2], {{TAxis::Y, -85}, {TAxis::X, 70}, {TAxis::Z, -75}}},
    },
};

// Knot spin about Z per pass; both then tip about X by t / 100.
constexpr double kSpinDivisors[TTechnoPart::kPassCount] = {-13.0, 10.0};

}  // namespace

TTechnoPart::TTechnoPart() {
  StartTick = kStart;
  EndTick = PackTick(22, 0);
  // Colour, highlight and range are set once here; RenderScene changes nothing but the positions.
  // The index ties each light to its column in kOrbits.
  for (int I = 0; I < kLightCount; ++I)
    Scene.Lights.Add(TFluxLight{kBases[I], 0.0, static_cast<float>(kLightRange), kLightColors[I], 0xFFFFFF});
  Scene.AspectRatio = 1.0;
  // Same size as the area added to Canvas, so the pictures combine pixel for pixel.
  Glow.SetSize(kCanvasWidth, kCanvasHeight);
}

TVector4 TTechnoPart::Eye(std::int32_t Time) { return EyeAt(kCuts, Time); }

TVector4 TTechnoPart::LightPosition(int Pass, int Light, std::int32_t Time) {
  // At time 0 every angle is zero and both passes give the same place. They drift apart afterwards
  // because turns about different axes give another result in another order.
  return OrbitPoint(kOrbits[Pass][Light], Time);
}

void TTechnoPart::RenderScene(std::int32_t Time) {
  View.LookAt(Eye(Time), OriginVector4, AxisYVector4);
  const TFluxMesh4* Knot = LibraryMesh(TMeshIndex::Knot);
  TEmuSurface* Targets[kPassCount] = {&Canvas, &Glow};
  for (int Pass = 0; Pass < kPassCount; ++Pass) {
    PlaceLights(Scene.Lights, kOrbits[Pass], Time);
    // Glow starts transparent black; Canvas comes cleared by the base.
    if (Pass > 0) Glow.Clear(0);
    World.LoadIdentity();
    World.RotateZ(Time / kSpinDivisors[Pass]);
    World.RotateX(Time / 100.0);
    DrawAlone(Scene, Knot, World.Matrix(), kKnotColor, View.Matrix(), *Targets[Pass]);
  }
  Canvas.StretchAdd(Glow, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0, kCanvasWidth, kCanvasHeight);
}
