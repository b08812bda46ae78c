// Where the audience sees a scene's vertices and stars, worked out from the
// maths of a transform chain, the camera and the projection, not from the
// pipeline's code: each step is applied to the point itself, in double
// precision, so a test that compares the two catches a wrong step, order,
// sign or constant however the pipeline builds its matrices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace reference {

struct TPoint3 {
  double X, Y, Z;
};

enum class TStepKind : std::uint8_t { Scale, Move, TurnX, TurnY, TurnZ };
struct TStep {
  TStepKind Kind;
  double A, B = 0, C = 0;
};
inline TStep Scale(double K) { return {TStepKind::Scale, K, K, K}; }
inline TStep Move(double X, double Y, double Z) { return {TStepKind::Move, X, Y, Z}; }
inline TStep TurnX(double Angle) { return {TStepKind::TurnX, Angle}; }
inline TStep TurnY(double Angle) { return {TStepKind::TurnY, Angle}; }
inline TStep TurnZ(double Angle) { return {TStepKind::TurnZ, Angle}; }
using TChain = std::vector<TStep>;

// Left-handed, row vectors: a turn by a about X takes +Y towards +Z, about Y
// takes +Z towards +X, about Z takes +X towards +Y.
inline TPoint3 Apply(const TStep& S, TPoint3 P) {
  const double C = std::cos(S.A), Sn = std::sin(S.A);
  switch (S.Kind) {
    case TStepKind::Scale:
      return {P.X * S.A, P.Y * S.B, P.Z * S.C};
    case TStepKind::Move:
      return {P.X + S.A, P.Y + S.B, P.Z + S.C};
    case TStepKind::TurnX:
      return {P.X, P.Y * C - P.Z * Sn, P.Y * Sn + P.Z * C};
    case TStepKind::TurnY:
      return {P.X * C + P.Z * Sn, P.Y, P.Z * C - P.X * Sn};
    case TStepKind::TurnZ:
      return {P.X * C - P.Y * Sn, P.X * Sn + P.Y * C, P.Z};
  }
  return P;
}

// The first step listed acts first.
inline TPoint3 Apply(const TChain& Chain, TPoint3 P) {
  for (const TStep& S : Chain) P = Apply(S, P);
  return P;
}

inline double Dot(const TPoint3& A, const TPoint3& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
inline TPoint3 Cross(const TPoint3& A, const TPoint3& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline TPoint3 Unit(const TPoint3& V) {
  const double L = std::sqrt(Dot(V, V));
  return {V.X / L, V.Y / L, V.Z / L};
}

// A camera at Eye looking at the origin with +Y up: the point in its frame,
// +Z straight ahead.
inline TPoint3 Seen(const TPoint3& Eye, const TPoint3& P) {
  const TPoint3 Ahead = Unit({-Eye.X, -Eye.Y, -Eye.Z});
  const TPoint3 Right = Unit(Cross({0, 1, 0}, Ahead));
  const TPoint3 Up = Cross(Ahead, Right);
  const TPoint3 D{P.X - Eye.X, P.Y - Eye.Y, P.Z - Eye.Z};
  return {Dot(D, Right), Dot(D, Up), Dot(D, Ahead)};
}

// The field of view is 45 taken as radians; points nearer than z = 1 keep
// their camera X and Y.
inline TPoint3 Projected(const TPoint3& View, double CentreX, double CentreY, double Aspect) {
  if (View.Z < 1.0) return View;
  const double Focus = 1.0 / std::tan(45.0 / 2);
  return {Focus * Aspect * CentreX * View.X / View.Z + CentreX, -Focus * CentreY * View.Y / View.Z + CentreY, View.Z};
}

// A 3D scene's vertex on its 160 x 100 canvas (aspect 1), with its depth.
inline TPoint3 OnCanvas(const TPoint3& Eye, const TPoint3& World) { return Projected(Seen(Eye, World), 80, 50, 1.0); }

// Marks the pixels of a Width-wide mask whose centre lies in the triangle,
// whichever way round it runs, and every pixel next to one: how a filler
// rounds its edges is its own business.
inline void CoverTriangle(std::vector<bool>& Mask, int Width, const TPoint3& A, const TPoint3& B, const TPoint3& C) {
  const int Height = static_cast<int>(Mask.size()) / Width;
  auto Side = [](const TPoint3& P, const TPoint3& Q, double X, double Y) {
    return (Q.X - P.X) * (Y - P.Y) - (Q.Y - P.Y) * (X - P.X);
  };
  const int X0 = std::max(0, int(std::floor(std::min({A.X, B.X, C.X}))) - 1);
  const int X1 = std::min(Width - 1, int(std::ceil(std::max({A.X, B.X, C.X}))) + 1);
  const int Y0 = std::max(0, int(std::floor(std::min({A.Y, B.Y, C.Y}))) - 1);
  const int Y1 = std::min(Height - 1, int(std::ceil(std::max({A.Y, B.Y, C.Y}))) + 1);
  for (int Y = Y0; Y <= Y1; ++Y)
    for (int X = X0; X <= X1; ++X) {
      bool In = false;
      for (int DY = -1; DY <= 1 && !In; ++DY)
        for (int DX = -1; DX <= 1 && !In; ++DX) {
          const double PX = X + DX + 0.5, PY = Y + DY + 0.5;
          const double S0 = Side(A, B, PX, PY), S1 = Side(B, C, PX, PY), S2 = Side(C, A, PX, PY);
          In = (S0 >= 0 && S1 >= 0 && S2 >= 0) || (S0 <= 0 && S1 <= 0 && S2 <= 0);
        }
      if (In) Mask[static_cast<std::size_t>(Y * Width + X)] = true;
    }
}

// The star cloud on the 80 x 50 console: -1 where no star, else the glyph in
// bits 0-7 and the attribute above. Nearest stars are brightest, the depth
// range covers every star in front of z = 1, and only the first Density
// share of them is drawn, a later star over an earlier one.
constexpr int kGridWidth = 80, kGridHeight = 50;
inline std::vector<int> StarGrid(std::span<const TPoint3> World, double Density) {
  constexpr TPoint3 kEye{0, 0, -100};
  constexpr std::uint8_t kGlyphs[] = {0xFA, 0xF9, 0x07, 0x04, 0x0F};
  constexpr int kAttrs[] = {8, 7, 15};
  std::vector<TPoint3> View;
  double Near = 2147483648.0, Far = -2147483648.0;
  for (const TPoint3& P : World) {
    View.push_back(Seen(kEye, P));
    if (View.back().Z > 1.0) Near = std::min(Near, View.back().Z), Far = std::max(Far, View.back().Z);
  }
  std::vector<int> Grid(kGridWidth * kGridHeight, -1);
  const auto Drawn = static_cast<std::size_t>(std::nearbyint(double(View.size()) * Density));
  for (std::size_t I = 0; I < Drawn && I < View.size(); ++I) {
    if (View[I].Z <= 1.0) continue;
    const TPoint3 S = Projected(View[I], 40, 25, 0.875);
    const int X = int(std::nearbyint(S.X)), Y = int(std::nearbyint(S.Y));
    if (X < 0 || X >= kGridWidth || Y < 0 || Y >= kGridHeight) continue;
    const double D = Far > Near ? std::nearbyint((S.Z - Near) * 100 / (Far - Near)) : 0;
    const int Glyph = kGlyphs[4 - int(std::nearbyint(D * 4 / 100))];
    const int Attr = kAttrs[2 - int(std::nearbyint(D * 2 / 100))];
    Grid[Y * kGridWidth + X] = Glyph | Attr << 8;
  }
  return Grid;
}

}  // namespace reference
