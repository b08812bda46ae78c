#include "raster/EmuTexRect.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "raster/EmuCore.h"
#include "raster/EmuSurface.h"

namespace {
constexpr double kFixOne = 65536.0;
constexpr int kFullWeight = 255;

std::int32_t RoundCoord(float F) {
  double v = F;
  if (!(v >= -kMaxCornerCoord)) v = -kMaxCornerCoord;  // NaN too
  if (v > kMaxCornerCoord) v = kMaxCornerCoord;
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// 16.16 of a texel position, wrapping like the span routines do.
std::uint32_t ToFix(double Texels) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(Texels * kFixOne)); }

// Lowers the first corner with the largest coordinate and one more: the corner
// after it unless another lies further out.
template <class TGet>
void LowerFarCorners(TIntQuad& Q, TGet Get) {
  int i = 0;
  for (int k = 1; k < 4; ++k)
    if (Get(Q.Corners[k]) > Get(Q.Corners[i])) i = k;
  int j = (i + 1) % 4;
  for (int k = 0; k < 4; ++k)
    if (k != i && Get(Q.Corners[k]) > Get(Q.Corners[j])) j = k;
  --Get(Q.Corners[i]);
  --Get(Q.Corners[j]);
}
}  // namespace

TIntQuad RoundQuad(const TQuad& Quad) {
  TIntQuad q;
  for (int i = 0; i < 4; ++i) q.Corners[i] = TPoint{RoundCoord(Quad.Corners[i].X), RoundCoord(Quad.Corners[i].Y)};
  return q;
}

TRect PatternSourceRect(const TEmuSurface& Source, const TPatternRect& P) {
  const int pw = Source.PatternWidth(), ph = Source.PatternHeight();
  const TRect whole{0, 0, Source.Width(), Source.Height()};
  if (pw < 1 || ph < 1) return whole;
  const int cols = Source.Width() / pw, rows = Source.Height() / ph;
  if (cols < 1 || rows < 1) return whole;
  const int cell = static_cast<int>(std::clamp<std::int64_t>(P.Pattern, 0, std::int64_t{cols} * rows - 1));
  TRect r;
  r.Left = P.X + (cell % cols) * pw;
  r.Top = P.Y + (cell / cols) * ph;
  r.Right = r.Left + (P.Width > 0 ? P.Width : pw);
  r.Bottom = r.Top + (P.Height > 0 ? P.Height : ph);
  if (P.FlipHorizontal) std::swap(r.Left, r.Right);
  if (P.FlipVertical) std::swap(r.Top, r.Bottom);
  return r;
}

bool IsAxisRect(const TIntQuad& Q) {
  const TPoint* c = Q.Corners;
  return c[0].Y == c[1].Y && c[2].Y == c[3].Y && c[0].X == c[3].X && c[1].X == c[2].X;
}

void MakeRectInclusive(TIntQuad& Q) {
  LowerFarCorners(Q, [](TPoint& P) -> std::int32_t& { return P.X; });
  LowerFarCorners(Q, [](TPoint& P) -> std::int32_t& { return P.Y; });
}

void DrawRectSpans(TEmuSurface& Dest, const TEmuSurface* Source, const TIntQuad& Q, TRect R, const TColor4& Colors,
                   const TRect& Clip, std::uint16_t Flags) {
  assert(Clip.Left < Clip.Right && Clip.Top < Clip.Bottom);
  const TPoint* q = Q.Corners;
  const int top = std::min(q[0].Y, q[3].Y), height = std::abs(q[0].Y - q[3].Y) + 1;
  if (q[3].Y < q[0].Y) std::swap(R.Top, R.Bottom);
  int left = std::min(q[0].X, q[1].X), width = std::abs(q[1].X - q[0].X) + 1;
  if (q[0].X > q[1].X) std::swap(R.Left, R.Right);
  if (width < 2 || height < 2) return;

  double u0 = R.Left;
  const double du = static_cast<double>(R.Right - R.Left) / (width - 1);
  int clipLeft = 0, clipRight = 0;
  if (Clip.Left > left) {
    const int c = Clip.Left - left;
    clipLeft = kFullWeight * c / (width - 1);
    left = Clip.Left;
    width -= c;
    u0 += c * du;
  }
  if (width <= 0) return;
  if (Clip.Right < left + width) {
    const int c = width - (Clip.Right - left);
    clipRight = kFullWeight * c / (width - 1);
    width = Clip.Right - left;
  }
  if (width <= 0) return;

  double v = R.Top;
  const double dv = static_cast<double>(R.Bottom - R.Top) / (height - 1);
  const std::uint32_t uf = ToFix(u0);
  const auto duf = static_cast<std::int32_t>(ToFix(du));
  const TRowSpanProc span = SelectRowSpan(Flags);
  const bool textured = Source && !(Flags & dfNoTexture);
  const std::uint32_t* c = Colors.Colors;
  for (int k = 0; k < height; ++k, v += dv) {
    const int y = top + k;
    if (y >= Clip.Bottom) break;
    if (y < Clip.Top) continue;
    std::uint32_t cl = 0, cr = 0;
    if (Flags & dfDiffuse) {
      // C0 and C3 on the left, C1 and C2 on the right, whatever the orientation.
      const int t = kFullWeight * k / (height - 1);
      const std::uint32_t a = LerpColor(c[3], c[0], t), b = LerpColor(c[2], c[1], t);
      cl = LerpColor(b, a, clipLeft);
      cr = LerpColor(cl, b, clipRight);
    }
    const std::uint32_t* row = textured ? Source->ScanLine(static_cast<int>(v)) : nullptr;
    if (textured && !row) continue;
    span(Dest.ScanLine(y) + left, row, width, uf, duf, cl, cr);
  }
}
