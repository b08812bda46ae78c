#include "scenes/PartSteps.h"

#include <algorithm>
#include <cmath>

#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"

namespace {

// The clouds reach their full number of stars this many ticks into the show.
constexpr double kStarRampTicks = 300.0;
constexpr TVector4 kStarEye{0.0f, 0.0f, -100.0f, 1.0f};

void AddStarMesh(TStarScene& Stars, TFluxMatrix& World, TMeshIndex Index, std::int32_t Time, double Size,
                 TStarChain Chain) {
  World.LoadIdentity();
  World.Scale(Size, Size, Size);
  Chain(World, Time, Size);
  if (const TFluxMesh4* Mesh = LibraryMesh(Index)) Stars.AddMesh(*Mesh, World.Matrix());
}

}  // namespace

const TFluxMesh4* LibraryMesh(TMeshIndex Index) {
  return FluxMeshes ? FluxMeshes->Items(static_cast<int>(Index)) : nullptr;
}

const TVector4& EyeAt(std::span<const TCameraCut> Cuts, std::int32_t Time) {
  // Cuts must not be empty. The last cut already reached wins, and the result refers into Cuts,
  // which must outlive it.
  const TCameraCut* Cut = &Cuts.front();
  for (const TCameraCut& Next : Cuts.subspan(1))
    if (Time >= Next.From) Cut = &Next;
  return Cut->Eye;
}

void AppendTurn(TFluxMatrix& M, const TTurn& Turn, std::int32_t Time) {
  const double Angle = Time / Turn.Divisor;
  switch (Turn.Axis) {
    case TAxis::X:
      M.RotateX(Angle);
      break;
    case TAxis::Y:
      M.RotateY(Angle);
      break;
    case TAxis::Z:
      M.RotateZ(Angle);
      break;
  }
}

TVector4 OrbitPoint(const TOrbit& Orbit, std::int32_t Time) {
  // Turning about the origin keeps the distance, so a base 400 away stays 400 away.
  TFluxMatrix M;
  for (const TTurn& Turn : Orbit.Turns) AppendTurn(M, Turn, Time);
  return Vec4Transform(Orbit.Base, M.Matrix());
}

void PlaceLights(TFluxLights& Lights, std::span<const TOrbit> Orbits, std::int32_t Time) {
  for (std::size_t I = 0; I < Orbits.size(); ++I)
    Lights.Items(static_cast<std::int32_t>(I))->Position = OrbitPoint(Orbits[I], Time);
}

void DrawAlone(TFluxScene& Scene, const TFluxMesh4* Mesh, const TMatrix4& World, std::uint32_t Color,
               const TMatrix4& View, TEmuSurface& Dest) {
  // Drops the mesh of an earlier call, which matters when one scene object is drawn twice in a
  // frame. Dest is not cleared here; that is up to the caller.
  Scene.Clear();
  if (Mesh) Scene.AddMesh(*Mesh, World, Color);
  Scene.Transform(View);
  Scene.Render(Dest);
}

TQuad TurnedQuad() {
  constexpr float W = TDemoPart3D::kCanvasWidth, H = TDemoPart3D::kCanvasHeight;
  return TQuad{{Point2(W, 0.0f), Point2(W, H), Point2(0.0f, H), Point2(0.0f, 0.0f)}};
}

void RenderStars(TStarScene& Stars, TFluxMatrix& World, TFluxMatrix& View, std::int32_t Time, TStarChain HedraChain,
                 TStarChain SphereChain) {
  Stars.Density = std::min(DemoClock.load() / kStarRampTicks, 1.0);
  View.LookAt(kStarEye, OriginVector4, AxisYVector4);
  Stars.Clear();
  AddStarMesh(Stars, World, TMeshIndex::Hedra, Time, std::sin(Time / 50.0) * 0.5 + 2, HedraChain);
  AddStarMesh(Stars, World, TMeshIndex::Sphere, Time, std::cos(Time / 50.0) * 0.5 + 2, SphereChain);
  Stars.Transform(View.Matrix());
  Stars.Render();
}
