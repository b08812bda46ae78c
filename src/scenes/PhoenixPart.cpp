#include "scenes/PhoenixPart.h"

#include <cmath>

#include "parts/DemoTypes.h"
#include "raster/EmuCore.h"
#include "scenes/PartSteps.h"

namespace {

constexpr std::int32_t kStart = PackTick(22, 0);
// Subtracting kStart makes this relative to the part, like the Time it is compared with: four
// orders of 256 ticks give 1024.
constexpr std::int32_t kSecondPhase = PackTick(26, 0) - kStart;
// The side view holds from these times on, one per phase.
constexpr std::int32_t kSideViewFrom[] = {PackTick(24, 0) - kStart, PackTick(28, 0) - kStart};
constexpr TVector4 kFarEye{0.0f, 0.0f, -400.0f, 1.0f};
constexpr TVector4 kSideEye{100.0f, 100.0f, 200.0f, 1.0f};

struct TLightColors {
  std::uint32_t Color, Highlight;
};
constexpr TLightColors kLightColors[2][TPhoenixPart::kLightCount] = {
    {{0x00FFFF, 0x0000FF}, {0x00FF00, 0x00FFFF}, {0x0000FF, 0xFF00FF}},
    {{0xFF0000, 0xFFFF00}, {0xFF0000, 0xFF0000}, {0x000000, 0xFF00FF}},
};
constexpr double kLightRange = 4000.0;

constexpr TOrbit kOrbits[TPhoenixPart::kLightCount] = {
    {{400.0f, 0.0f, 0.0f, 1.0f}, {{TAxis::Z, -10}, {TAxis::Y, -20}, {TAxis::X, -30}}},
    {{0.0f, 400.0f, 0.0f, 1.0f}, {{TAxis::Y, 30}, {TAxis::Z, -20}, {TAxis::X, -10}}},
    {{0.0f, 0.0f, 400.0f, 1.0f}, {{TAxis::X, 20}, {TAxis::Z, -10}, {TAxis::Y, -30}}},
};

// Scale cos(t / ScaleDivisor) * Swing + Base, then the two turns.
struct TKnot {
  TMeshIndex Mesh;
  double ScaleDivisor, Swing, Base;
  TTurn Turns[2];
  std::uint32_t Color;  // stored pixel
};
constexpr TKnot kKnots[2] = {
    {TMeshIndex::LightKnot, 20.0, 0.25, 1.0, {{TAxis::Z, 10}, {TAxis::X, 50}}, 0xFF0000},
    {TMeshIndex::MediumKnot, 40.0, 1.0, 2.0, {{TAxis::Z, -11}, {TAxis::X, -57}}, 0x0000FF},
};

// Layer into Trail at 0x40 / 255, keeping the rest of the old trail.
constexpr std::uint8_t kTrailWeight = 0x40;
// Cut off each side of the trail before it is stretched back: the zoom.
constexpr int kZoomBorder = 3;

}  // namespace

TPhoenixPart::TPhoenixPart() {
  StartTick = kStart;
  EndTick = PackTick(31, 0);
  for (int I = 0; I < kLightCount; ++I)
    Scene.Lights.Add(TFluxLight{kOrbits[I].Base, 0.0, static_cast<float>(kLightRange), kLightColors[0][I].Color,
                                kLightColors[0][I].Highlight});
  Layer.SetSize(kCanvasWidth, kCanvasHeight);
  Trail.SetSize(kCanvasWidth, kCanvasHeight);
  Mix.SetSize(kCanvasWidth, kCanvasHeight);
  Scene.AspectRatio = 1.0;
}

int TPhoenixPart::Phase(std::int32_t Time) { return Time >= kSecondPhase ? 1 : 0; }

// The side view holds for times 512 to 1023 and again from 1536; the far view covers the rest.
TVector4 TPhoenixPart::Eye(std::int32_t Time) { return Time >= kSideViewFrom[Phase(Time)] ? kSideEye : kFarEye; }

void TPhoenixPart::RenderScene(std::int32_t Time) {
  const int P = Phase(Time);
  View.LookAt(Eye(Time), OriginVector4, AxisYVector4);
  for (int I = 0; I < kLightCount; ++I) {
    TFluxLight& Light = *Scene.Lights.Items(I);
    Light.Color = kLightColors[P][I].Color;
    Light.HighlightColor = kLightColors[P][I].Highlight;
  }
  PlaceLights(Scene.Lights, kOrbits, Time);

  Layer.Clear(0);
  const TKnot& Knot = kKnots[P];
  const double K = std::cos(Time / Knot.ScaleDivisor) * Knot.Swing + Knot.Base;
  World.LoadIdentity();
  World.Scale(K, K, K);
  for (const TTurn& Turn : Knot.Turns) AppendTurn(World, Turn, Time);
  DrawAlone(Scene, LibraryMesh(Knot.Mesh), World.Matrix(), Knot.Color, View.Matrix(), Layer);
  Layer.MakeOpaque();

  constexpr int W = kCanvasWidth, H = kCanvasHeight;
  Trail.DrawTexQuad(Layer, RectQuad(0, 0, W, H), Alpha4(kTrailWeight), FullPattern, kFlagsTintedBlend);
  Mix.StretchSmooth(Trail, 0, 0, W, H, kZoomBorder, kZoomBorder, W - 2 * kZoomBorder, H - 2 * kZoomBorder);
  Mix.StretchAdd(Layer, 0, 0, W, H, 0, 0, W, H);
  Mix.DrawTexQuad(Layer, TurnedQuad(), Alpha4(0xFF), FullPattern, kFlagsTintedGlow);
  Trail.Assign(Mix);
  Canvas.StretchKeyed(Mix, 0, 0, W, H, 0, 0, W, H);
}
