#include "raster/EmuTexMap.h"

#include <algorithm>
#include <utility>

#include "raster/EmuCore.h"
#include "raster/EmuSurface.h"

std::vector<TEdgeRow> EdgeTable;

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
  const int n = B.Y - A.Y + 1;
  const std::uint32_t dx = FixStep(std::int64_t{B.X} - A.X, n);
  const std::uint32_t du = FixStep(std::int64_t{B.U} - A.U, n);
  const std::uint32_t dv = FixStep(std::int64_t{B.V} - A.V, n);
  const std::uint32_t dw = static_cast<std::uint32_t>(kInterpOne / n);
  // Only the steps that land inside the table; positions advance by whole steps.
  const int first = std::max(0, YMin - A.Y);
  const int last = std::min(n - 1, YMin + static_cast<int>(EdgeTable.size()) - 1 - A.Y);
  const auto skip = static_cast<std::uint32_t>(first);
  std::uint32_t x = Fix(A.X) + skip * dx, u = Fix(A.U) + skip * du, v = Fix(A.V) + skip * dv, w = skip * dw;
  for (int i = first; i <= last; ++i, x += dx, u += du, v += dv, w += dw) {
    TEdgeRow& row = EdgeTable[static_cast<std::size_t>(A.Y + i - YMin)];
    const auto px = static_cast<std::int16_t>(static_cast<std::int32_t>(x) >> kFixShift);
    const std::uint32_t color = LerpColor(B.Color, A.Color, static_cast<int>(w >> kWeightShift));
    if (px < row.Left) {
      row.Left = px;
      row.ULeft = Texel(u);
      row.VLeft = Texel(v);
      row.ColorLeft = color;
    }
    if (px > row.Right) {
      row.Right = px;
      row.URight = Texel(u);
      row.VRight = Texel(v);
      row.ColorRight = color;
    }
  }
}

void FillSpans(TEmuSurface& Dest, const TEmuSurface* Source, int YMin, const TRect& Clip, std::uint16_t Flags) {
  const TMapSpanProc span = SelectMapSpan(Flags);
  const bool textured = Source && !(Flags & dfNoTexture);
  const std::uint32_t* bits = textured ? Source->Bits() : nullptr;
  const std::int32_t pitch = textured ? Source->Pitch() : 0;
  for (std::size_t i = 0; i < EdgeTable.size(); ++i) {
    const TEdgeRow& row = EdgeTable[i];
    if (row.Left == TEdgeRow{}.Left) continue;
    int left = row.Left, n = row.Right - left + 1;
    std::uint32_t u = Fix(row.ULeft), v = Fix(row.VLeft);
    const std::uint32_t du = FixStep(std::int64_t{row.URight} - row.ULeft, n);
    const std::uint32_t dv = FixStep(std::int64_t{row.VRight} - row.VLeft, n);
    std::uint32_t cl = row.ColorLeft, cr = row.ColorRight;
    if (Clip.Left > left) {
      const int c = Clip.Left - left;
      if (c >= n) continue;
      const int t = kFullWeight * c / n;
      left = Clip.Left;
      n -= c;
      u += du * static_cast<std::uint32_t>(c);
      v += dv * static_cast<std::uint32_t>(c);
      cl = LerpColor(cl, cr, kFullWeight - t);
    }
    if (Clip.Right < left + n) {
      if (left >= Clip.Right) continue;
      const int m = n - (Clip.Right - left);
      const int t = kFullWeight * m / n;
      n = Clip.Right - left;
      cr = LerpColor(cl, cr, t);
    }
    span(Dest.ScanLine(YMin + static_cast<int>(i)) + left, bits, n, u, v, static_cast<std::int32_t>(du),
         static_cast<std::int32_t>(dv), pitch, cl, cr);
  }
}

void DrawQuadInt(TEmuSurface& Dest, const TEmuSurface* Source, const TIntQuad& Quad, const TColor4& Colors,
                 const TRect& Clip, TRect R, std::uint16_t Flags) {
  if (Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top) return;
  MakeInclusive(R.Left, R.Right);
  MakeInclusive(R.Top, R.Bottom);
  if (IsAxisRect(Quad)) {
    TIntQuad q = Quad;
    MakeRectInclusive(q);
    DrawRectSpans(Dest, Source, q, R, Colors, Clip, Flags);
    return;
  }
  const TPoint* p = Quad.Corners;
  const int yMin = std::max(std::min({p[0].Y, p[1].Y, p[2].Y, p[3].Y}), Clip.Top);
  const int yMax = std::min(std::max({p[0].Y, p[1].Y, p[2].Y, p[3].Y}), Clip.Bottom - 1);
  if (yMax < yMin) return;
  EdgeTable.assign(static_cast<std::size_t>(yMax - yMin + 1), TEdgeRow{});
  const std::uint32_t* c = Colors.Colors;
  const TEdgeEnd ends[4] = {{p[0].X, p[0].Y, R.Left, R.Top, c[0]},
                            {p[1].X, p[1].Y, R.Right, R.Top, c[1]},
                            {p[2].X, p[2].Y, R.Right, R.Bottom, c[2]},
                            {p[3].X, p[3].Y, R.Left, R.Bottom, c[3]}};
  for (int e = 0; e < 4; ++e) WalkEdge(ends[e], ends[(e + 1) % 4], yMin);
  FillSpans(Dest, Source, yMin, Clip, Flags);
}
