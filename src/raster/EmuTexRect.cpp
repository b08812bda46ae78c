#include "raster/EmuTexRect.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "raster/EmuCore.h"
#include "raster/EmuSurface.h"
#include "raster/Numeric.h"

namespace {
constexpr double kFixOne = 65536.0;
constexpr int kFullWeight = 255;

std::int32_t RoundCoord(float F) {
  double V = F;
  if (!(V >= -kMaxCornerCoord)) V = -kMaxCornerCoord;  // NaN too
  if (V > kMaxCornerCoord) V = kMaxCornerCoord;
  return static_cast<std::int32_t>(RoundToInt(V));
}

// 16.16 of a texel position, wrapping like the span routines do.
std::uint32_t ToFix(double Texels) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(Texels * kFixOne)); }

// Lowers the first corner with the largest coordinate and one more: the corner
// after it unless another lies further out.
template <class TGet>
void LowerFarCorners(TIntQuad& Q, TGet Get) {
  int I = 0;
  for (int K = 1; K < 4; ++K)
    if (Get(Q.Corners[K]) > Get(Q.Corners[I])) I = K;
  int J = (I + 1) % 4;
  for (int K = 0; K < 4; ++K)
    if (K != I && Get(Q.Corners[K]) > Get(Q.Corners[J])) J = K;
  --Get(Q.Corners[I]);
  --Get(Q.Corners[J]);
}
}  // namespace

TIntQuad RoundQuad(const TQuad& Quad) {
  TIntQuad Q;
  for (int I = 0; I < 4; ++I) Q.Corners[I] = TPoint{RoundCoord(Quad.Corners[I].X), RoundCoord(Quad.Corners[I].Y)};
  return Q;
}

TRect PatternSourceRect(const TEmuSurface& Source, const TPatternRect& P) {
  const int Pw = Source.PatternWidth(), Ph = Source.PatternHeight();
  const TRect Whole{0, 0, Source.Width(), Source.Height()};
  if (Pw < 1 || Ph < 1) return Whole;
  const int Cols = Source.Width() / Pw, Rows = Source.Height() / Ph;
  if (Cols < 1 || Rows < 1) return Whole;
  const int Cell = static_cast<int>(std::clamp<std::int64_t>(P.Pattern, 0, std::int64_t{Cols} * Rows - 1));
  TRect R;
  R.Left = P.X + (Cell % Cols) * Pw;
  R.Top = P.Y + (Cell / Cols) * Ph;
  R.Right = R.Left + (P.Width > 0 ? P.Width : Pw);
  R.Bottom = R.Top + (P.Height > 0 ? P.Height : Ph);
  if (P.FlipHorizontal) std::swap(R.Left, R.Right);
  if (P.FlipVertical) std::swap(R.Top, R.Bottom);
  return R;
}

bool IsAxisRect(const TIntQuad& Q) {
  const TPoint* C = Q.Corners;
  return C[0].Y == C[1].Y && C[2].Y == C[3].Y && C[0].X == C[3].X && C[1].X == C[2].X;
}

void MakeRectInclusive(TIntQuad& Q) {
  LowerFarCorners(Q, [](TPoint& P) -> std::int32_t& { return P.X; });
  LowerFarCorners(Q, [](TPoint& P) -> std::int32_t& { return P.Y; });
}

void DrawRectSpans(TEmuSurface& Dest, const TEmuSurface* Source, const TIntQuad& Q, TRect R, const TColor4& Colors,
                   const TRect& Clip, std::uint16_t Flags) {
  assert(Clip.Left < Clip.Right && Clip.Top < Clip.Bottom);
  const TPoint* Corners = Q.Corners;
  const int Top = std::min(Corners[0].Y, Corners[3].Y), Height = std::abs(Corners[0].Y - Corners[3].Y) + 1;
  if (Corners[3].Y < Corners[0].Y) std::swap(R.Top, R.Bottom);
  int Left = std::min(Corners[0].X, Corners[1].X), Width = std::abs(Corners[1].X - Corners[0].X) + 1;
  if (Corners[0].X > Corners[1].X) std::swap(R.Left, R.Right);
  if (Width < 2 || Height < 2) return;

  double U0 = R.Left;
  const double Du = static_cast<double>(R.Right - R.Left) / (Width - 1);
  int ClipLeft = 0, ClipRight = 0;
  if (Clip.Left > Left) {
    const int C = Clip.Left - Left;
    ClipLeft = kFullWeight * C / (Width - 1);
    Left = Clip.Left;
    Width -= C;
    U0 += C * Du;
  }
  if (Width <= 0) return;
  if (Clip.Right < Left + Width) {
    const int C = Width - (Clip.Right - Left);
    ClipRight = kFullWeight * C / (Width - 1);
    Width = Clip.Right - Left;
  }
  if (Width <= 0) return;

  double V = R.Top;
  const double Dv = static_cast<double>(R.Bottom - R.Top) / (Height - 1);
  const std::uint32_t Uf = ToFix(U0);
  const auto Duf = static_cast<std::int32_t>(ToFix(Du));
  const TRowSpanProc Span = SelectRowSpan(Flags);
  const bool Textured = Source && !(Flags & dfNoTexture);
  const std::uint32_t* C = Colors.Colors;
  for (int K = 0; K < Height; ++K, V += Dv) {
    const int Y = Top + K;
    if (Y >= Clip.Bottom) break;
    if (Y < Clip.Top) continue;
    std::uint32_t Cl = 0, Cr = 0;
    if (Flags & dfDiffuse) {
      // C0 and C3 on the left, C1 and C2 on the right, whatever the orientation.
      const int T = kFullWeight * K / (Height - 1);
      const std::uint32_t A = LerpColor(C[3], C[0], T), B = LerpColor(C[2], C[1], T);
      Cl = LerpColor(B, A, ClipLeft);
      Cr = LerpColor(Cl, B, ClipRight);
    }
    const std::uint32_t* Row = Textured ? Source->ScanLine(static_cast<int>(V)) : nullptr;
    if (Textured && !Row) continue;
    Span(Dest.ScanLine(Y) + Left, Row, Width, Uf, Duf, Cl, Cr);
  }
}
