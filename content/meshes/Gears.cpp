#include "Gears.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace meshes {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPressureAngle = 20 * kPi / 180;
constexpr double kAddendum = 1.0;   // tip above the pitch circle, in modules
constexpr double kDedendum = 1.25;  // root below it, in modules
constexpr double kBacklash = 0.08;  // tooth thinned by this many modules at the pitch circle
constexpr int kFlankSteps = 3;
constexpr int kCircleSteps = 32;
constexpr double kHardTurn = 0.5;  // radians; tooth tips and roots are sharp
constexpr double kSmooth = kPi;    // never split: round walls
constexpr double kPinionModule = 85.0 / 30.0;

double Involute(double A) { return std::tan(A) - A; }

TVec2 Polar(double R, double A) { return {R * std::cos(A), R * std::sin(A)}; }

TLoop Circle(double R, double Start, int Steps) {
  TLoop L;
  for (int I = 0; I < Steps; ++I) L.push_back(Polar(R, Start + 2 * kPi * I / Steps));
  return L;
}

// The rim's flat face: each tooth fanned from its foot, the polygon of
// tooth feet and gap middles (all on the root circle, so convex) zipped to
// the hub. A direct zip of the toothed outline would fold where the flanks
// climb straight out from the root.
TTriangles2 WebTriangles(const TLoop& Rim, int Teeth, const TLoop& Hub) {
  const int PerTooth = static_cast<int>(Rim.size()) / Teeth;
  std::vector<int> FootIndex;
  TLoop Feet;
  for (int T = 0; T < Teeth; ++T)
    for (int K : {0, 1, PerTooth - 1}) {
      FootIndex.push_back(T * PerTooth + K);
      Feet.push_back(Rim[T * PerTooth + K]);
    }
  TTriangles2 Triangles = ZipRing(Feet, Hub);
  const int NF = static_cast<int>(Feet.size()), NR = static_cast<int>(Rim.size());
  for (auto& Tri : Triangles)
    for (int& I : Tri) I = I < NF ? FootIndex[I] : NR + (I - NF);
  for (int T = 0; T < Teeth; ++T) {
    const int Foot = T * PerTooth + 1;
    for (int K = Foot + 1; K + 1 < (T + 1) * PerTooth; ++K) Triangles.push_back({Foot, K, K + 1});
  }
  return Triangles;
}

}  // namespace

TLoop GearOutline(const TGearShape& G) {
  const double Pitch = G.Module * G.Teeth / 2, Base = Pitch * std::cos(kPressureAngle);
  const double Tip = Pitch + kAddendum * G.Module, Root = Pitch - kDedendum * G.Module;
  const double Thickness = kPi * G.Module / 2 - kBacklash * G.Module;
  // Half the tooth's angular width at radius R; below the base circle the
  // flank runs straight down to the root.
  const auto HalfWidth = [&](double R) {
    const double OnInvolute = std::max(R, Base);
    return Thickness / (2 * Pitch) + Involute(kPressureAngle) - Involute(std::acos(Base / OnInvolute));
  };
  std::vector<double> Radii;
  if (Root < Base) Radii.push_back(Root);
  const double FlankStart = std::max(Root, Base);
  for (int I = 0; I <= kFlankSteps; ++I) Radii.push_back(FlankStart + (Tip - FlankStart) * I / kFlankSteps);

  const double Spacing = 2 * kPi / G.Teeth;
  TLoop L;
  for (int T = 0; T < G.Teeth; ++T) {
    const double Centre = G.ToothPhase + T * Spacing;
    L.push_back(Polar(Root, Centre - Spacing / 2));
    for (double R : Radii) L.push_back(Polar(R, Centre - HalfWidth(R)));
    for (auto R = Radii.rbegin(); R != Radii.rend(); ++R) L.push_back(Polar(*R, Centre + HalfWidth(*R)));
  }
  return L;
}

TMeshBuilder BuildGear(const TGearShape& G) {
  const TLoop Rim = GearOutline(G);
  const double Start = G.ToothPhase - kPi / G.Teeth;
  const TLoop Hub = Circle(G.HubRadius, Start, kCircleSteps), Bore = Circle(G.BoreRadius, Start, kCircleSteps);
  TLoop BoreWall(Bore.rbegin(), Bore.rend());
  const double F = G.Face / 2, H = G.HubLength / 2;

  TMeshBuilder Mesh;
  AddWall(Mesh, Rim, -F, F, kHardTurn);
  AddWall(Mesh, Hub, F, H, kSmooth);
  AddWall(Mesh, Hub, -H, -F, kSmooth);
  AddWall(Mesh, BoreWall, -H, H, kSmooth);

  std::vector<TVec2> RimRing(Rim);
  RimRing.insert(RimRing.end(), Hub.begin(), Hub.end());
  const TTriangles2 Web = WebTriangles(Rim, G.Teeth, Hub);
  AddCap(Mesh, RimRing, Web, F, true);
  AddCap(Mesh, RimRing, Web, -F, false);
  std::vector<TVec2> HubRing(Hub);
  HubRing.insert(HubRing.end(), Bore.begin(), Bore.end());
  const TTriangles2 Boss = ZipRing(Hub, Bore);
  AddCap(Mesh, HubRing, Boss, H, true);
  AddCap(Mesh, HubRing, Boss, -H, false);

  // (x, y, z) -> (x, z, -y): the axis Z becomes Y, a proper rotation.
  const double Turn[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  Mesh.Transform(Turn);
  return Mesh;
}

TGearShape PinionShape(int Teeth) {
  const bool Small = Teeth <= 20;
  return {Teeth, kPinionModule, Small ? 0.0 : kPi / Teeth, 20, Small ? 12.0 : 20.0, 30, 5};
}

}  // namespace meshes
