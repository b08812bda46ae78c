// The 3D pipeline's steps written the plain way, one rule after another as
// they are defined, with no shortcut: extended precision throughout, every
// pixel of a triangle's box tested, colour bytes one at a time, a quicksort
// of the visible faces. The faster forms in src/ must give the very same
// bits; the tests compare the two over large random inputs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "raster/EmuSurface.h"
#include "scene3d/FluxLights.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/Matrices4.h"

namespace straight {

inline float Sub(float A, float B) { return Round32(Extend(A) - B); }
inline TVector3 Sub(const TVector3& A, const TVector3& B) { return {Sub(A.X, B.X), Sub(A.Y, B.Y), Sub(A.Z, B.Z)}; }
inline float Length(const TVector3& V) {
  return Round32(std::sqrt(Extend(V.X) * V.X + Extend(V.Y) * V.Y + Extend(V.Z) * V.Z));
}
inline float Dot(const TVector3& A, const TVector3& B) {
  return Round32(Extend(A.X) * B.X + Extend(A.Y) * B.Y + Extend(A.Z) * B.Z);
}
inline TVector3 Cross(const TVector3& A, const TVector3& B) {
  return {Round32(Extend(A.Y) * B.Z - Extend(A.Z) * B.Y), Round32(Extend(A.Z) * B.X - Extend(A.X) * B.Z),
          Round32(Extend(A.X) * B.Y - Extend(A.Y) * B.X)};
}
inline TVector3 ToVec3(const TVector4& V) {
  return {Round32(Extend(V.X) / V.W), Round32(Extend(V.Y) / V.W), Round32(Extend(V.Z) / V.W)};
}
inline float Cosine(const TVector3& A, const TVector3& B, float LengthA, float LengthB) {
  float C = Round32(Extend(Dot(A, B)) / (Extend(LengthB) * LengthA));
  if (!(C >= -1.0f)) C = -1.0f;
  else if (C > 1.0f) C = 1.0f;
  return C;
}
inline float Angle(const TVector3& A, const TVector3& B, float LengthA, float LengthB) {
  return Round32(std::acos(Extend(Cosine(A, B, LengthA, LengthB))));
}

inline std::uint32_t Modulate(std::uint32_t A, std::uint32_t B) {
  std::uint32_t Out = 0;
  for (int S = 0; S < 32; S += 8) Out |= ((((A >> S) & 0xFF) * ((B >> S) & 0xFF)) >> 8) << S;
  return Out;
}
inline std::uint32_t AddScaled(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  const std::uint32_t K = static_cast<std::uint32_t>(Intensity) & 0xFF;
  std::uint32_t Out = 0;
  for (int S = 0; S < 32; S += 8)
    Out |= std::min<std::uint32_t>(255, ((Dest >> S) & 0xFF) + ((((Src >> S) & 0xFF) * K) >> 8)) << S;
  return Out;
}
inline std::int32_t Intensity(double Factor) {
  const double V = Factor * 255.0;
  return std::fabs(V) < 1e9 ? static_cast<std::int32_t>(std::nearbyint(V)) : 0;
}

inline std::uint32_t Shade(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                           std::uint32_t Base) {
  constexpr TExtended kHalfPi = std::numbers::pi_v<TExtended> / 2;
  std::uint32_t Color = 0;
  const TVector3 Normal3 = ToVec3(Normal);
  const float NormalLength = Length(XYZ(Normal));
  if (NormalLength == 0.0f) return 0;
  for (std::int32_t I = 0; I < Lights.Count(); ++I) {
    const TFluxLight& Light = *Lights.Items(I);
    const TVector3 ToLight = Sub(XYZ(Light.Position), XYZ(Position));
    const float Dist = Length(ToLight);
    if (Dist >= Light.Range || Dist == 0.0f) continue;
    const float LightAngle = Angle(ToLight, Normal3, Dist, NormalLength);
    const bool Fades = Dist > Light.Range * 0.5L;
    const auto Faded = [&](double F) {
      return Fades ? static_cast<double>((Extend(Light.Range) - Dist) / (Light.Range * 0.5L) * F) : F;
    };
    double Diffuse = static_cast<double>(1 - LightAngle / kHalfPi);
    if (Diffuse < 0) Diffuse = 0;
    Diffuse = Faded(Diffuse) + Light.Ambient;
    if (Diffuse > 1) Diffuse = 1;
    Color = AddScaled(Color, Modulate(Base, Light.Color), Intensity(Diffuse));
    const TExtended Ratio = LightAngle / kHalfPi;
    double Highlight = LightAngle == 0.0f ? 1.0 : static_cast<double>(0.01L / (Ratio * Ratio));
    if (Highlight > 0.0001) {
      if (Highlight > 1) Highlight = 1;
      Color = AddScaled(Color, Light.HighlightColor, Intensity(Faded(Highlight)));
    }
  }
  return Color;
}

// The triangle filler, every pixel of the clipped box tested; 32-bit values
// wrap, the gradient quotient is clamped to int32.
inline void Triangle(TEmuSurface& Dest, const TRect& Clip, const TVector3 (&P)[3], const std::uint32_t (&Colors)[3]) {
  using i64 = std::int64_t;
  const auto Wrap = [](i64 V) { return static_cast<std::int32_t>(V); };
  const auto FixMul = [&](std::int32_t A, std::int32_t B) { return Wrap((i64{A} * B) >> 8); };
  const auto FixDiv = [](std::int32_t A, std::int32_t B) {
    return static_cast<std::int32_t>(std::clamp<i64>((i64{A} * 256) / B, INT32_MIN, INT32_MAX));
  };
  const auto FixCeil = [&](std::int32_t A) { return Wrap(i64{A} + 255) >> 8; };
  std::int32_t X[3], Y[3];
  for (int I = 0; I < 3; ++I) {
    if (std::isnan(P[I].X) || std::isnan(P[I].Y)) return;
    X[I] = static_cast<std::int32_t>(std::nearbyint(std::clamp<double>(P[I].X * 256.0, INT32_MIN, INT32_MAX)));
    Y[I] = static_cast<std::int32_t>(std::nearbyint(std::clamp<double>(P[I].Y * 256.0, INT32_MIN, INT32_MAX)));
  }
  const std::int32_t Right = std::min(Clip.Right, Dest.Width()), Bottom = std::min(Clip.Bottom, Dest.Height());
  const std::int32_t MinX = std::max(FixCeil(std::min({X[0], X[1], X[2]})), std::max(Clip.Left, 0));
  const std::int32_t MaxX = std::min(FixCeil(std::max({X[0], X[1], X[2]})), Right);
  const std::int32_t MinY = std::max(FixCeil(std::min({Y[0], Y[1], Y[2]})), std::max(Clip.Top, 0));
  const std::int32_t MaxY = std::min(FixCeil(std::max({Y[0], Y[1], Y[2]})), Bottom);
  if (MaxX <= MinX || MaxY <= MinY) return;
  std::int32_t Dx[3], Dy[3], Cy[3];
  for (int E = 0; E < 3; ++E) {
    const int A = E, B = (E + 1) % 3;
    Dx[E] = Wrap(i64{X[A]} - X[B]);
    Dy[E] = Wrap(i64{Y[A]} - Y[B]);
    std::int32_t C = Wrap(i64{FixMul(Dy[E], X[A])} - FixMul(Dx[E], Y[A]));
    if (Dy[E] < 0 || (Dy[E] == 0 && Dx[E] > 0)) C = Wrap(i64{C} + 256);
    Cy[E] = Wrap(i64{C} + Wrap(i64{Dx[E]} * MinY) - Wrap(i64{Dy[E]} * MinX));
  }
  const std::int32_t D = Wrap(i64{FixMul(Wrap(i64{X[1]} - X[0]), Wrap(i64{Y[2]} - Y[0]))} -
                              FixMul(Wrap(i64{X[2]} - X[0]), Wrap(i64{Y[1]} - Y[0])));
  std::int32_t Dcdx[3] = {}, Dcdy[3] = {}, At1[3], Lo[3], Hi[3];
  for (int K = 0; K < 3; ++K) {
    const auto Value = [&](int I) { return static_cast<std::int32_t>(((Colors[I] >> (8 * K)) & 0xFF) << 8); };
    const std::int32_t A = Value(0), B = Value(1), C = Value(2);
    const std::int32_t E1 = Wrap(i64{FixMul(A - C, Dy[0])} - FixMul(B - A, Dy[2]));
    const std::int32_t E2 = Wrap(i64{FixMul(Dx[2], B - A)} + FixMul(Dx[0], C - A));
    if (D != 0) {
      Dcdx[K] = FixDiv(Wrap(-i64{E1}), D);
      Dcdy[K] = FixDiv(Wrap(-i64{E2}), D);
    }
    At1[K] = A;
    Lo[K] = std::min({A, B, C});
    Hi[K] = std::max({A, B, C});
  }
  const std::int32_t Tx = Wrap(i64{MinX} * 256 - X[0]);
  for (std::int32_t Py = MinY; Py < MaxY; ++Py) {
    std::int32_t Cx[3] = {Cy[0], Cy[1], Cy[2]};
    const std::int32_t Ty = Wrap(i64{Py} * 256 - Y[0]);
    std::int32_t V[3];
    for (int K = 0; K < 3; ++K) V[K] = Wrap(i64{FixMul(Dcdx[K], Tx)} + At1[K] + FixMul(Dcdy[K], Ty));
    for (std::int32_t Px = MinX; Px < MaxX; ++Px) {
      if (Cx[0] > 0 && Cx[1] > 0 && Cx[2] > 0) {
        std::uint32_t Word = 0xFF000000u;
        for (int K = 0; K < 3; ++K) Word |= static_cast<std::uint32_t>(std::clamp(V[K], Lo[K], Hi[K]) >> 8) << (8 * K);
        Dest.ScanLine(Py)[Px] = Word;
      }
      for (int K = 0; K < 3; ++K) V[K] = Wrap(i64{V[K]} + Dcdx[K]);
      for (int E = 0; E < 3; ++E) Cx[E] = Wrap(i64{Cx[E]} - Dy[E]);
    }
    for (int E = 0; E < 3; ++E) Cy[E] = Wrap(i64{Cy[E]} + Dx[E]);
  }
}

// Mesh is borrowed and must outlive the call; Color is the unlit colour of all its vertices.
struct TInstance {
  const TFluxMesh4* Mesh;
  TMatrix4 World;
  std::uint32_t Color;
};

// The scene's frame: world and view transforms, back-face and near culling,
// lighting of used vertices, a quicksort of the visible faces by centre
// depth, projection, and the faces drawn farthest first.
inline void Scene(const std::vector<TInstance>& Instances, const TMatrix4& View, const TFluxLights& Lights,
                  double FieldOfView, double AspectRatio, const TRect& Clip, TEmuSurface& Dest) {
  struct TFace {
    std::int32_t V[3];
    bool Visible;
  };
  // The batch transform is the scene's own; it is not what is compared here.
  const auto Transformed = [](const TVector4* Src, std::int32_t Count, const TMatrix4& M) {
    std::vector<TVector4> In(Src, Src + Count), Out(static_cast<std::size_t>(Count + 1));
    In.emplace_back();
    TransformVectors(In.data(), Out.data(), (Count + 1) / 2, M);
    Out.pop_back();
    return Out;
  };
  const auto Transform = [&](const TVectors4& List, const TMatrix4& M) {
    return Transformed(List.Data(), List.Count(), M);
  };
  std::vector<TVector4> World, Normals, Centres;
  std::vector<std::uint32_t> Colors;
  std::vector<TFace> Faces;
  for (const TInstance& I : Instances) {
    const auto Base = static_cast<std::int32_t>(World.size());
    for (const TVector4& V : Transform(I.Mesh->Vertices, I.World)) World.push_back(V);
    TMatrix4 Rotation = I.World;
    for (int Axis = 0; Axis < 3; ++Axis) Rotation.M[3][Axis] = Rotation.M[Axis][3] = 0.0f;
    Rotation.M[3][3] = 1.0f;
    for (const TVector4& N : Transform(I.Mesh->Normals, Rotation)) Normals.push_back(N);
    for (const TVector4& C : Transform(I.Mesh->FaceCentres, I.World)) Centres.push_back(C);
    for (std::int32_t K = 0; K < I.Mesh->Faces.Count(); ++K) {
      const TFluxFace& F = *I.Mesh->Faces.Items(K);
      Faces.push_back({{F.Indices[0] + Base, F.Indices[1] + Base, F.Indices[2] + Base}, false});
    }
    Colors.insert(Colors.end(), static_cast<std::size_t>(I.Mesh->Vertices.Count()), I.Color);
  }
  std::vector<TVector4> ViewVertices = Transformed(World.data(), static_cast<std::int32_t>(World.size()), View);
  Centres = Transformed(Centres.data(), static_cast<std::int32_t>(Centres.size()), View);
  std::vector<bool> Used(World.size());
  for (TFace& F : Faces) {
    const TVector3 P0 = XYZ(ViewVertices[static_cast<std::size_t>(F.V[0])]),
                   P1 = XYZ(ViewVertices[static_cast<std::size_t>(F.V[1])]),
                   P2 = XYZ(ViewVertices[static_cast<std::size_t>(F.V[2])]);
    F.Visible = !(Dot(P2, Cross(Sub(P2, P0), Sub(P2, P1))) > 0.0f) && std::min({P2.Z, P0.Z, P1.Z}) > 1.0f;
    if (F.Visible)
      for (std::int32_t V : F.V) Used[static_cast<std::size_t>(V)] = true;
  }
  for (std::size_t I = 0; I < World.size(); ++I)
    if (Used[I]) Colors[I] = Shade(Lights, World[I], Normals[I], Colors[I]);

  std::vector<std::pair<std::int32_t, float>> Order;
  for (std::size_t K = 0; K < Faces.size(); ++K)
    if (Faces[K].Visible) Order.emplace_back(static_cast<std::int32_t>(K), Centres[K].Z);
  const auto QuickSort = [&](auto& Self, std::int32_t L, std::int32_t R) -> void {
    std::int32_t I = L, J = R;
    const float Pivot = Order[static_cast<std::size_t>((L + R) / 2)].second;
    do {
      while (Order[static_cast<std::size_t>(I)].second < Pivot) ++I;
      while (Pivot < Order[static_cast<std::size_t>(J)].second) --J;
      if (I <= J) std::swap(Order[static_cast<std::size_t>(I++)], Order[static_cast<std::size_t>(J--)]);
    } while (I <= J);
    if (L < J) Self(Self, L, J);
    if (I < R) Self(Self, I, R);
  };
  if (Order.size() > 1) QuickSort(QuickSort, 0, static_cast<std::int32_t>(Order.size()) - 1);

  const double Focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(FieldOfView) * 0.5L));
  const double Cx = Dest.Width() * 0.5, Cy = Dest.Height() * 0.5;
  const double Sx = static_cast<double>(static_cast<TExtended>(Focal) * AspectRatio * static_cast<float>(Cx));
  const double Sy = static_cast<double>(-static_cast<TExtended>(Focal) * static_cast<float>(Cy));
  for (TVector4& V : ViewVertices)
    if (V.Z >= 1.0f) {
      V.X = Round32(static_cast<TExtended>(Sx) * V.X / V.Z + static_cast<float>(Cx));
      V.Y = Round32(static_cast<TExtended>(Sy) * V.Y / V.Z + static_cast<float>(Cy));
    }
  for (auto K = Order.size(); K-- > 0;) {
    const TFace& F = Faces[static_cast<std::size_t>(Order[K].first)];
    const TVector3 P[3] = {XYZ(ViewVertices[static_cast<std::size_t>(F.V[2])]),
                           XYZ(ViewVertices[static_cast<std::size_t>(F.V[1])]),
                           XYZ(ViewVertices[static_cast<std::size_t>(F.V[0])])};
    const std::uint32_t C[3] = {Colors[static_cast<std::size_t>(F.V[2])], Colors[static_cast<std::size_t>(F.V[1])],
                                Colors[static_cast<std::size_t>(F.V[0])]};
    Triangle(Dest, Clip, P, C);
  }
}

}  // namespace straight

namespace straight {

// Whether a double rounds to a float as any value within a few of its ulps
// does: a normal float's size, and more than 16 of its ulps from the nearest
// point halfway between two floats.
inline bool RoundsLikeExact(double V) {
  if (!(std::fabs(V) >= 0x1p-126 && std::fabs(V) <= 0x1.fffffep127)) return false;
  std::uint64_t Bits = 0;
  std::memcpy(&Bits, &V, sizeof Bits);
  const std::uint64_t Low = Bits & ((std::uint64_t{1} << 29) - 1), Halfway = std::uint64_t{1} << 28;
  return (Low > Halfway ? Low - Halfway : Halfway - Low) > 16;
}

}  // namespace straight
