#include "scenes/EpiloguePart.h"

#include "parts/DemoTypes.h"
#include "raster/EmuCore.h"
#include "scenes/PartSteps.h"

namespace {

constexpr std::uint32_t kTorusColor = 0xFFFFFF;
constexpr std::int32_t kStart = PackTick(31, 0);

// Each camera holds from the tick after its order starts.
constexpr std::int32_t CutAfter(std::int32_t Order) { return PackTick(Order, 0) - kStart + 1; }

// Times count from the start of the part: at 256 ticks to an order the cuts fall at 0, 257, 513
// and 769.
constexpr TCameraCut kCuts[] = {
    {0, TVector4{0.0f, 0.0f, -200.0f, 1.0f}},
    {CutAfter(32), TVector4{-50.0f, 50.0f, 150.0f, 1.0f}},
    {CutAfter(33), TVector4{-200.0f, -50.0f, 0.0f, 1.0f}},
    {CutAfter(34), TVector4{75.0f, 0.0f, -125.0f, 1.0f}},
};

struct TLightSetup {
  TVector4 Initial;
  std::uint32_t Color, Highlight;
};
constexpr TLightSetup kLights[TEpiloguePart::kLightCount] = {
    {{400.0f, 0.0f, 0.0f, 1.0f}, 0xFF0000, 0xFFFF00},
    {{0.0f, 400.0f, 0.0f, 1.0f}, 0x00FF00, 0x00FFFF},
    {{0.0f, 0.0f, 400.0f, 1.0f}, 0x0000FF, 0xFF00FF},
};
constexpr double kLightRange = 4000.0;

constexpr TOrbit kOrbits[TEpiloguePart::kLightCount] = {
    {{250.0f, 0.0f, 0.0f, 1.0f}, {{TAxis::Z, -60}, {TAxis::Y, -50}, {TAxis::X, -40}}},
    {{0.0f, 250.0f, 0.0f, 1.0f}, {{TAxis::Y, 55}, {TAxis::Z, -40}, {TAxis::X, -65}}},
    {{0.0f, 0.0f, 250.0f, 1.0f}, {{TAxis::X, 40}, {TAxis::Z, -50}, {TAxis::Y, -35}}},
};

// Half strength: the blend keeps half of the old echo, the adds bring half of
// the layer and half of its turned copy.
constexpr std::uint8_t kEchoWeight = 0x80;

}  // namespace

TEpiloguePart::TEpiloguePart() {
  StartTick = kStart;
  EndTick = PackTick(35, 0);
  for (const TLightSetup& L : kLights)
    Scene.Lights.Add(TFluxLight{L.Initial, 0.0, static_cast<float>(kLightRange), L.Color, L.Highlight});
  Scene.AspectRatio = 1.0;
  Layer.SetSize(kCanvasWidth, kCanvasHeight);
  Echo.SetSize(kCanvasWidth, kCanvasHeight);
  // The first frame's blend already reads Echo, so it has to start out black.
  Echo.Clear(0);
}

TVector4 TEpiloguePart::Eye(std::int32_t Time) { return EyeAt(kCuts, Time); }

void TEpiloguePart::RenderScene(std::int32_t Time) {
  View.LookAt(Eye(Time), OriginVector4, AxisYVector4);
  PlaceLights(Scene.Lights, kOrbits, Time);

  Layer.Clear(0);
  World.LoadIdentity();
  World.RotateZ(Time / -13.0);
  World.RotateX(Time / 100.0);
  DrawAlone(Scene, LibraryMesh(TMeshIndex::Torus), World.Matrix(), kTorusColor, View.Matrix(), Layer);
  Layer.MakeOpaque();

  constexpr int W = kCanvasWidth, H = kCanvasHeight;
  const TColor4 Half = Alpha4(kEchoWeight);
  Echo.DrawTexQuad(Layer, RectQuad(0, 0, W, H), Half, FullPattern, kFlagsTintedBlend);
  Echo.DrawTexQuad(Layer, RectQuad(0, 0, W, H), Half, FullPattern, kFlagsTintedGlow);
  Echo.DrawTexQuad(Layer, TurnedQuad(), Half, FullPattern, kFlagsTintedGlow);
  Canvas.StretchAdd(Echo, 0, 0, W, H, 0, 0, W, H);
}
