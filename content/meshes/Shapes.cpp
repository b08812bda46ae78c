#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace meshes {
namespace {

constexpr double kPi = std::numbers::pi;

// Convex solids around the origin: every face must look away from it.
void OrientAwayFromOrigin(TMeshBuilder& Mesh, std::vector<TTriangle>& Triangles) {
  const auto& P = Mesh.Positions();
  for (TTriangle& T : Triangles) {
    const TVec3 N = Cross(P[T.V1] - P[T.V0], P[T.V2] - P[T.V0]);
    if (Dot(N, P[T.V0] + P[T.V1] + P[T.V2]) < 0) std::swap(T.V1, T.V2);
    Mesh.AddTriangle(T.V0, T.V1, T.V2);
  }
}

void AddOutwardPolygon(TMeshBuilder& Mesh, std::vector<TVec3> Corners) {
  TVec3 Centre{};
  for (const TVec3& C : Corners) Centre = Centre + C;
  if (Dot(Cross(Corners[1] - Corners[0], Corners[2] - Corners[0]), Centre) < 0)
    std::reverse(Corners.begin(), Corners.end());
  Mesh.AddFlatPolygon(Corners);
}

// One ring of the tube per centreline sample: Normal is any unit vector across
// the curve; the ring runs Normal -> (Tangent x Normal), which with the ring
// index growing along the curve makes (ring, side) quads face outward.
struct TCentreSample {
  TVec3 Position, Normal;
};

TMeshBuilder SweepTube(const std::vector<TCentreSample>& Curve, double Radius, int Sides) {
  TMeshBuilder Mesh;
  const int N = static_cast<int>(Curve.size());
  for (int I = 0; I < N; ++I) {
    const TVec3 T = Normalized(Curve[(I + 1) % N].Position - Curve[(I + N - 1) % N].Position);
    const TVec3 U = Normalized(Curve[I].Normal - T * Dot(Curve[I].Normal, T));
    const TVec3 V = Cross(T, U);
    for (int J = 0; J < Sides; ++J) {
      const double A = 2 * kPi * J / Sides;
      const TVec3 Across = U * std::cos(A) + V * std::sin(A);
      Mesh.AddVertex(Curve[I].Position + Across * Radius, Across);
    }
  }
  for (int I = 0; I < N; ++I)
    for (int J = 0; J < Sides; ++J) {
      const int I1 = (I + 1) % N, J1 = (J + 1) % Sides;
      Mesh.AddQuad(I * Sides + J, I * Sides + J1, I1 * Sides + J1, I1 * Sides + J);
    }
  return Mesh;
}

}  // namespace

TMeshBuilder BuildRingSphere(double Radius, int Rings) {
  // Ring R at polar angle pi R / Rings holds about as many vertices as its
  // circumference allows at the spacing of the rings, so the vertices lie
  // evenly (they double as stars); each ring starts a golden angle further
  // round than the last, so no meridian lines up.
  constexpr double kGoldenAngle = 2.399963229728653;
  TMeshBuilder Mesh;
  struct TRing {
    int First, Count;
    double Start;
  };
  std::vector<TRing> RingList;
  for (int R = 0; R <= Rings; ++R) {
    const double Polar = kPi * R / Rings;
    const int Count =
        R == 0 || R == Rings ? 1 : std::max(6, static_cast<int>(std::lround(2 * Rings * std::sin(Polar))));
    const double Start = std::fmod(R * kGoldenAngle, 2 * kPi);
    RingList.push_back({static_cast<int>(Mesh.Positions().size()), Count, Start});
    for (int S = 0; S < Count; ++S) {
      const double Azimuth = Start + 2 * kPi * S / Count;
      const TVec3 D =
          Count == 1 ? TVec3{0, std::cos(Polar), 0}
                     : TVec3{std::sin(Polar) * std::cos(Azimuth), std::cos(Polar), std::sin(Polar) * std::sin(Azimuth)};
      Mesh.AddVertex(D * Radius, D);
    }
  }
  // Neighbouring rings zipped by azimuth, measured from the upper ring's
  // first vertex; the lower ring is walked from its first vertex past that.
  std::vector<TTriangle> T;
  for (int R = 0; R < Rings; ++R) {
    const TRing& A = RingList[static_cast<std::size_t>(R)];
    const TRing& B = RingList[static_cast<std::size_t>(R + 1)];
    if (A.Count == 1 || B.Count == 1) {
      const TRing& Pole = A.Count == 1 ? A : B;
      const TRing& Round = A.Count == 1 ? B : A;
      for (int S = 0; S < Round.Count; ++S)
        T.push_back({Pole.First, Round.First + S, Round.First + (S + 1) % Round.Count});
      continue;
    }
    const double Offset = std::fmod(B.Start - A.Start + 4 * kPi, 2 * kPi);
    const int Shift = static_cast<int>(std::ceil((2 * kPi - Offset) * B.Count / (2 * kPi) - 1e-9)) % B.Count;
    const auto AngleA = [&](int I) { return 2 * kPi * I / A.Count; };
    const auto AngleB = [&](int J) { return Offset + 2 * kPi * (J + Shift) / B.Count - (Shift > 0 ? 2 * kPi : 0.0); };
    const auto VA = [&](int I) { return A.First + I % A.Count; };
    const auto VB = [&](int J) { return B.First + (J + Shift) % B.Count; };
    for (int I = 0, J = 0; I < A.Count || J < B.Count;) {
      if (I == A.Count || (J < B.Count && AngleB(J + 1) < AngleA(I + 1))) {
        T.push_back({VA(I), VB(J), VB(J + 1)});
        ++J;
      } else {
        T.push_back({VA(I), VB(J), VA(I + 1)});
        ++I;
      }
    }
  }
  OrientAwayFromOrigin(Mesh, T);
  return Mesh;
}

TMeshBuilder BuildGeodesicSphere(double Radius, int Levels) {
  const double G = (1 + std::sqrt(5.0)) / 2;
  std::vector<TVec3> Points = {{-1, G, 0},  {1, G, 0},  {-1, -G, 0}, {1, -G, 0}, {0, -1, G},  {0, 1, G},
                               {0, -1, -G}, {0, 1, -G}, {G, 0, -1},  {G, 0, 1},  {-G, 0, -1}, {-G, 0, 1}};
  std::vector<TTriangle> Faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                  {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                  {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (TVec3& P : Points) P = Normalized(P);
  for (int L = 0; L < Levels; ++L) {
    std::map<std::pair<int, int>, int> Midpoints;
    const auto Mid = [&](int A, int B) {
      const auto Key = std::minmax(A, B);
      const auto Found = Midpoints.find(Key);
      if (Found != Midpoints.end()) return Found->second;
      Points.push_back(Normalized(Points[A] + Points[B]));
      return Midpoints[Key] = static_cast<int>(Points.size()) - 1;
    };
    std::vector<TTriangle> Split;
    for (const TTriangle& F : Faces) {
      const int AB = Mid(F.V0, F.V1), BC = Mid(F.V1, F.V2), CA = Mid(F.V2, F.V0);
      Split.insert(Split.end(), {{F.V0, AB, CA}, {F.V1, BC, AB}, {F.V2, CA, BC}, {AB, BC, CA}});
    }
    Faces = std::move(Split);
  }
  TMeshBuilder Mesh;
  for (const TVec3& P : Points) Mesh.AddVertex(P * Radius, P);
  OrientAwayFromOrigin(Mesh, Faces);
  return Mesh;
}

TMeshBuilder BuildChamferCube(double Half, double Chamfer) {
  TMeshBuilder Mesh;
  const double K = Half - Chamfer;
  // Point with coordinate values given per axis, the axes rotated by Axis.
  const auto Pt = [](int Axis, double A, double B, double C) {
    double V[3];
    V[Axis] = A;
    V[(Axis + 1) % 3] = B;
    V[(Axis + 2) % 3] = C;
    return TVec3{V[0], V[1], V[2]};
  };
  for (int Axis = 0; Axis < 3; ++Axis)
    for (double S : {-1.0, 1.0}) {
      // The face square.
      AddOutwardPolygon(Mesh, {Pt(Axis, S * Half, K, K), Pt(Axis, S * Half, K, -K), Pt(Axis, S * Half, -K, -K),
                               Pt(Axis, S * Half, -K, K)});
      // The bevel between this face and the next axis' face.
      for (double T : {-1.0, 1.0})
        AddOutwardPolygon(Mesh, {Pt(Axis, S * Half, T * K, K), Pt(Axis, S * Half, T * K, -K),
                                 Pt(Axis, S * K, T * Half, -K), Pt(Axis, S * K, T * Half, K)});
    }
  for (double X : {-1.0, 1.0})
    for (double Y : {-1.0, 1.0})
      for (double Z : {-1.0, 1.0})
        AddOutwardPolygon(Mesh, {{X * Half, Y * K, Z * K}, {X * K, Y * Half, Z * K}, {X * K, Y * K, Z * Half}});
  return Mesh;
}

TMeshBuilder BuildTorus(double Major, double Minor, int Segments, int Sides) {
  std::vector<TCentreSample> Curve;
  for (int I = 0; I < Segments; ++I) {
    const double A = 2 * kPi * I / Segments;
    const TVec3 Radial{std::cos(A), std::sin(A), 0};
    Curve.push_back({Radial * Major, Radial});
  }
  return SweepTube(Curve, Minor, Sides);
}

TMeshBuilder BuildChainLink(double HalfStraight, double Bend, double Wire, int Segments, int Sides) {
  // Arc length of the centreline, walked at even steps: bottom run (+X),
  // right half circle, top run (-X), left half circle.
  const double Run = 2 * HalfStraight, Arc = kPi * Bend, Total = 2 * (Run + Arc);
  std::vector<TCentreSample> Curve;
  for (int I = 0; I < Segments; ++I) {
    double S = Total * I / Segments;
    if (S < Run) {
      Curve.push_back({{-HalfStraight + S, -Bend, 0}, {0, -1, 0}});
      continue;
    }
    S -= Run;
    if (S < Arc) {
      const double A = -kPi / 2 + S / Bend;
      const TVec3 Radial{std::cos(A), std::sin(A), 0};
      Curve.push_back({TVec3{HalfStraight, 0, 0} + Radial * Bend, Radial});
      continue;
    }
    S -= Arc;
    if (S < Run) {
      Curve.push_back({{HalfStraight - S, Bend, 0}, {0, 1, 0}});
      continue;
    }
    S -= Run;
    const double A = kPi / 2 + S / Bend;
    const TVec3 Radial{std::cos(A), std::sin(A), 0};
    Curve.push_back({TVec3{-HalfStraight, 0, 0} + Radial * Bend, Radial});
  }
  return SweepTube(Curve, Wire, Sides);
}

TMeshBuilder BuildTorusKnot(int P, int Q, double Major, double Swing, double Tube, int Segments, int Sides) {
  // The direction from the core circle to the curve is exactly
  // perpendicular to the curve, so it serves as a twist-free frame.
  std::vector<TCentreSample> Curve;
  for (int I = 0; I < Segments; ++I) {
    const double T = 2 * kPi * I / Segments;
    const double Around = P * T, Across = Q * T;
    const TVec3 Radial{std::cos(Around), std::sin(Around), 0};
    const TVec3 Out = Radial * std::cos(Across) + TVec3{0, 0, 1} * std::sin(Across);
    Curve.push_back({Radial * Major + Out * Swing, Out});
  }
  return SweepTube(Curve, Tube, Sides);
}

}  // namespace meshes
