#include "raster/EmuTexMap.h"

#include <algorithm>
#include <utility>

#include "raster/EmuCore.h"
#include "raster/EmuSurface.h"

std::vector<TEdgeRow> EdgeTable;

// Swapping with a temporary releases the memory, which clear() would keep as capacity.
void ResetQuadState() { std::vector<TEdgeRow>().swap(EdgeTable); }

namespace {
constexpr int kFixShift = 16;
constexpr int kWeightShift = 8;  // the 0 ... 0xFF00 colour position to a weight
constexpr int kInterpOne = 0xFF00;
constexpr int kFullWeight = 255;

// 16.16 step over N rows or pixels, truncated towards zero.
std::uint32_t FixStep(std::int64_t Delta, int N) { return static_cast<std::uint32_t>((Delta << kFixShift) / N); }
std::uint32_t Fix(std::int32_t V) { return static_cast<std::uint32_t>(V) << kFixShift; }
std::int32_t Texel(std::uint32_t V) { return static_cast<std::int32_t>(V >> kFixShift); }

// Decreases the larger of two exclusive bounds (the first when equal).
void MakeInclusive(std::int32_t& A, std::int32_t& B) {
  if (A >= B) --A;
  else --B;
}
}  // namespace

void WalkEdge(TEdgeEnd A, TEdgeEnd B, int YMin) {
  if (A.Y == B.Y) return;
  if (B.Y < A.Y) std::swap(A, B);
  const int N = B.Y - A.Y + 1;
  const std::uint32_t Dx = FixStep(std::int64_t{B.X} - A.X, N);
  const std::uint32_t Du = FixStep(std::int64_t{B.U} - A.U, N);
  const std::uint32_t Dv = FixStep(std::int64_t{B.V} - A.V, N);
  const std::uint32_t Dw = static_cast<std::uint32_t>(kInterpOne / N);
  // Only the steps that land inside the table; positions advance by whole steps.
  const int First = std::max(0, YMin - A.Y);
  const int Last = std::min(N - 1, YMin + static_cast<int>(EdgeTable.size()) - 1 - A.Y);
  const auto Skip = static_cast<std::uint32_t>(First);
  std::uint32_t X = Fix(A.X) + Skip * Dx, U = Fix(A.U) + Skip * Du, V = Fix(A.V) + Skip * Dv, W = Skip * Dw;
  for (int I = First; I <= Last; ++I, X += Dx, U += Du, V += Dv, W += Dw) {
    TEdgeRow& Row = EdgeTable[static_cast<std::size_t>(A.Y + I - YMin)];
    const auto Px = static_cast<std::int16_t>(static_cast<std::int32_t>(X) >> kFixShift);
    const std::uint32_t Color = LerpColor(B.Color, A.Color, static_cast<int>(W >> kWeightShift));
    if (Px < Row.Left) {
      Row.Left = Px;
      Row.ULeft = Texel(U);
      Row.VLeft = Texel(V);
      Row.ColorLeft = Color;
    }
    if (Px > Row.Right) {
      Row.Right = Px;
      Row.URight = Texel(U);
      Row.VRight = Texel(V);
      Row.ColorRight = Color;
    }
  }
}

void FillSpans(TEmuSurface& Dest, const TEmuSurface* Source, int YMin, const TRect& Clip, std::uint16_t Flags) {
  const TMapSpanProc Span = SelectMapSpan(Flags);
  const bool Textured = Source && !(Flags & dfNoTexture);
  const std::uint32_t* Bits = Textured ? Source->Bits() : nullptr;
  const std::int32_t Pitch = Textured ? Source->Pitch() : 0;
  for (std::size_t I = 0; I < EdgeTable.size(); ++I) {
    const TEdgeRow& Row = EdgeTable[I];
    if (Row.Left == TEdgeRow{}.Left) continue;
    int Left = Row.Left, N = Row.Right - Left + 1;
    std::uint32_t U = Fix(Row.ULeft), V = Fix(Row.VLeft);
    const std::uint32_t Du = FixStep(std::int64_t{Row.URight} - Row.ULeft, N);
    const std::uint32_t Dv = FixStep(std::int64_t{Row.VRight} - Row.VLeft, N);
    std::uint32_t Cl = Row.ColorLeft, Cr = Row.ColorRight;
    if (Clip.Left > Left) {
      const int C = Clip.Left - Left;
      if (C >= N) continue;
      const int T = kFullWeight * C / N;
      Left = Clip.Left;
      N -= C;
      U += Du * static_cast<std::uint32_t>(C);
      V += Dv * static_cast<std::uint32_t>(C);
      Cl = LerpColor(Cl, Cr, kFullWeight - T);
    }
    if (Clip.Right < Left + N) {
      if (Left >= Clip.Right) continue;
      const int M = N - (Clip.Right - Left);
      const int T = kFullWeight * M / N;
      N = Clip.Right - Left;
      Cr = LerpColor(Cl, Cr, T);
    }
    Span(Dest.ScanLine(YMin + static_cast<int>(I)) + Left, Bits, N, U, V, static_cast<std::int32_t>(Du),
         static_cast<std::int32_t>(Dv), Pitch, Cl, Cr);
  }
}

void DrawQuadInt(TEmuSurface& Dest, const TEmuSurface* Source, const TIntQuad& Quad, const TColor4& Colors,
                 const TRect& Clip, TRect R, std::uint16_t Flags) {
  if (Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top) return;
  MakeInclusive(R.Left, R.Right);
  MakeInclusive(R.Top, R.Bottom);
  if (IsAxisRect(Quad)) {
    TIntQuad Q = Quad;
    MakeRectInclusive(Q);
    DrawRectSpans(Dest, Source, Q, R, Colors, Clip, Flags);
    return;
  }
  const TPoint* P = Quad.Corners;
  const int YMin = std::max(std::min({P[0].Y, P[1].Y, P[2].Y, P[3].Y}), Clip.Top);
  const int YMax = std::min(std::max({P[0].Y, P[1].Y, P[2].Y, P[3].Y}), Clip.Bottom - 1);
  if (YMax < YMin) return;
  EdgeTable.assign(static_cast<std::size_t>(YMax - YMin + 1), TEdgeRow{});
  const std::uint32_t* C = Colors.Colors;
  const TEdgeEnd Ends[4] = {{P[0].X, P[0].Y, R.Left, R.Top, C[0]},
                            {P[1].X, P[1].Y, R.Right, R.Top, C[1]},
                            {P[2].X, P[2].Y, R.Right, R.Bottom, C[2]},
                            {P[3].X, P[3].Y, R.Left, R.Bottom, C[3]}};
  for (int E = 0; E < 4; ++E) WalkEdge(Ends[E], Ends[(E + 1) % 4], YMin);
  FillSpans(Dest, Source, YMin, Clip, Flags);
}
