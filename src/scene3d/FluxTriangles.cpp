#include "scene3d/FluxTriangles.h"

#include <algorithm>
#include <cmath>

#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

// All stored quantities are int32 with two's-complement wrap-around: the
// arithmetic goes through int64 (or uint32 in the pixel loop) and is cut back,
// so an absurd triangle yields garbage coverage inside the clip box, never
// undefined behaviour or a write outside it.
namespace {
constexpr int kSubBits = 8;  // 24.8 coordinates, 8.8 channels
constexpr std::int32_t kOne = 1 << kSubBits;
constexpr std::int32_t kCeilBias = kOne - 1;
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kByteMask = 0xFF;
constexpr int kChannels = 3;  // blue, green, red: bits 0, 8, 16
constexpr int kChannelShift[kChannels] = {0, 8, 16};
// Vertices and clip rectangle within this many pixels of the origin keep
// every edge value in the box below 2^30 in magnitude (deltas below 2^18
// times distances below 2^10 pixels, twice): nothing wraps.
constexpr std::int32_t kSafePixels = 512;
constexpr std::int32_t kSafeFixed = kSafePixels << kSubBits;

struct TTarget {
  std::uint8_t* Bits = nullptr;
  std::int32_t Pitch = 0;
  TRect Clip;
  bool SafeClip = false;  // Clip lies within kSafePixels
} Target;

std::int32_t Wrap(std::int64_t V) { return static_cast<std::int32_t>(V); }
std::int32_t Sub(std::int32_t A, std::int32_t B) { return Wrap(std::int64_t{A} - B); }
std::int32_t Mul(std::int32_t A, std::int32_t B) { return Wrap(std::int64_t{A} * B); }
std::int32_t FixMul(std::int32_t A, std::int32_t B) { return Wrap((std::int64_t{A} * B) >> kSubBits); }
// (A x 256) / B truncated toward zero; a quotient that does not fit 32 bits
// (a near-degenerate triangle) is clamped. Done in double, which is exact
// here and much faster than a 64-bit integer division: the dividend is below
// 2^39 in magnitude, so the quotient's rounding error stays below 2^-14 / |B|
// while a non-integral quotient lies at least 1 / |B| from the next integer.
std::int32_t FixDiv(std::int32_t A, std::int32_t B) {
  const auto q = static_cast<std::int64_t>(static_cast<double>(std::int64_t{A} << kSubBits) / B);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}
std::int32_t FixCeil(std::int32_t A) { return Wrap(std::int64_t{A} + kCeilBias) >> kSubBits; }

// round(V x 256), ties to even, limited to int32; false for no number. The
// product is exact in double.
bool ToFixed(float V, std::int32_t& Out) {
  const double scaled = static_cast<double>(V) * kOne;
  if (std::isnan(scaled)) return false;
  Out = static_cast<std::int32_t>(RoundToInt(std::clamp<double>(scaled, INT32_MIN, INT32_MAX)));
  return true;
}

bool Safe(std::int32_t Fixed) {
  return static_cast<std::uint32_t>(Fixed) + std::uint32_t{kSafeFixed} < 2u * kSafeFixed;
}

// One edge: the value at the box's top-left corner and its steps.
struct TEdge {
  std::int32_t DX, DY, Start;
};

// Edge from (XA, YA) to (XB, YB); pixels exactly on a top or left edge (DY < 0,
// or horizontal with DX > 0) get the bias of 1.0 and are filled.
TEdge MakeEdge(std::int32_t XA, std::int32_t YA, std::int32_t XB, std::int32_t YB, std::int32_t MinX,
               std::int32_t MinY) {
  TEdge e{Sub(XA, XB), Sub(YA, YB), 0};
  std::int32_t c = Sub(FixMul(e.DY, XA), FixMul(e.DX, YA));
  if (e.DY < 0 || (e.DY == 0 && e.DX > 0)) c = Wrap(std::int64_t{c} + kOne);
  e.Start = Wrap(std::int64_t{c} + Mul(e.DX, MinY) - Mul(e.DY, MinX));
  return e;
}

// Whether the edge value less one stays inside int32 over a Width x Height
// box. Linear: the corners suffice.
bool NoWrapInBox(const TEdge& E, std::int32_t Width, std::int32_t Height) {
  for (std::int64_t dy : {std::int64_t{0}, std::int64_t{Height} - 1})
    for (std::int64_t dx : {std::int64_t{0}, std::int64_t{Width} - 1}) {
      const std::int64_t v = std::int64_t{E.Start} - 1 + E.DX * dy - E.DY * dx;
      if (v < INT32_MIN || v > INT32_MAX) return false;
    }
  return true;
}

struct TChannel {
  std::int32_t DCdx = 0, DCdy = 0, Start = 0, Lo = 0, Hi = 0;
};

// A channel's value at the start of the box's row ty (24.8, from P1).
std::uint32_t RowValue(const TChannel& C, std::int32_t Ty) {
  return static_cast<std::uint32_t>(Wrap(std::int64_t{C.Start} + FixMul(C.DCdy, Ty)));
}

struct TBox {
  std::int32_t MinX, MinY, Width, Height;
};

// The rows of the box. With NoWrap the three edge values, less one, are exact
// over the box: a pixel is covered when none is negative, and a row's covered
// pixels form one run. Otherwise the values wrap as 32-bit arithmetic does and
// runs are sought along the whole row. The channels are stepped only across
// covered pixels; jumping to column i by one product gives the same value as
// i additions, modulo 2^32.
// The channels at the start of the box's first row. Row values step by dC/dy
// exactly (the product's truncation moves with it) as long as the rows'
// offset from P1 does not wrap.
struct TFirstRow {
  std::uint32_t Value[kChannels];
  bool Steps;
};
TFirstRow FirstRow(const TBox& Box, const TChannel (&Ch)[kChannels], std::int32_t Y1) {
  const std::int32_t ty0 = Sub(Mul(Box.MinY, kOne), Y1);
  TFirstRow first{{}, std::int64_t{Box.MinY} * kOne - Y1 == ty0 &&
                          std::int64_t{ty0} + std::int64_t{Box.Height - 1} * kOne <= INT32_MAX};
  for (int k = 0; k < kChannels; ++k) first.Value[k] = RowValue(Ch[k], ty0);
  return first;
}

template <bool kNoWrap>
void FillBox(const TBox& Box, const TEdge (&E)[3], const TChannel (&Ch)[kChannels], std::int32_t Y1,
             const TFirstRow& First) {
  constexpr std::uint32_t kBias = kNoWrap ? 1 : 0;
  std::uint8_t* row = Target.Bits + std::int64_t{Box.MinY} * Target.Pitch + std::int64_t{Box.MinX} * 4;
  const std::uint32_t dx1 = static_cast<std::uint32_t>(E[0].DX), dx2 = static_cast<std::uint32_t>(E[1].DX),
                      dx3 = static_cast<std::uint32_t>(E[2].DX);
  const std::uint32_t dy1 = static_cast<std::uint32_t>(E[0].DY), dy2 = static_cast<std::uint32_t>(E[1].DY),
                      dy3 = static_cast<std::uint32_t>(E[2].DY);
  std::uint32_t cy1 = static_cast<std::uint32_t>(E[0].Start) - kBias,
                cy2 = static_cast<std::uint32_t>(E[1].Start) - kBias,
                cy3 = static_cast<std::uint32_t>(E[2].Start) - kBias;
  const bool stepRows = First.Steps;
  std::uint32_t rowValue[kChannels] = {First.Value[0], First.Value[1], First.Value[2]};
  for (std::int32_t y = Box.MinY; y < Box.MinY + Box.Height; ++y, row += Target.Pitch) {
    std::uint32_t cx1 = cy1, cx2 = cy2, cx3 = cy3;
    cy1 += dx1;
    cy2 += dx2;
    cy3 += dx3;
    const auto covered = [&] {
      if constexpr (kNoWrap)
        return static_cast<std::int32_t>(cx1 | cx2 | cx3) >= 0;
      else
        return static_cast<std::int32_t>(cx1) > 0 && static_cast<std::int32_t>(cx2) > 0 &&
               static_cast<std::int32_t>(cx3) > 0;
    };
    const auto step = [&] {
      cx1 -= dy1;
      cx2 -= dy2;
      cx3 -= dy3;
    };
    auto* pixel = reinterpret_cast<std::uint32_t*>(row);
    std::int32_t i = 0;
    while (true) {
      for (; i < Box.Width && !covered(); ++i) step();
      if (i >= Box.Width) break;
      if (!stepRows) {
        const std::int32_t ty = Sub(Mul(y, kOne), Y1);
        for (int k = 0; k < kChannels; ++k) rowValue[k] = RowValue(Ch[k], ty);
      }
      std::uint32_t v[kChannels];
      for (int k = 0; k < kChannels; ++k)
        v[k] = rowValue[k] + static_cast<std::uint32_t>(Ch[k].DCdx) * static_cast<std::uint32_t>(i);
      do {
        std::uint32_t word = kOpaque;
        for (int k = 0; k < kChannels; ++k) {
          word |= static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(v[k]), Ch[k].Lo, Ch[k].Hi) >>
                                             kSubBits)
                  << kChannelShift[k];
          v[k] += static_cast<std::uint32_t>(Ch[k].DCdx);
        }
        pixel[i] = word;
        step();
        ++i;
      } while (i < Box.Width && covered());
      if constexpr (kNoWrap) break;
    }
    if (stepRows)
      for (int k = 0; k < kChannels; ++k) rowValue[k] += static_cast<std::uint32_t>(Ch[k].DCdy);
  }
}

// The pixels a triangle of valid vertices may cover, before clipping.
TRect Bounds(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3) {
  return TRect{FixCeil(std::min({V1.X, V2.X, V3.X})), FixCeil(std::min({V1.Y, V2.Y, V3.Y})),
               FixCeil(std::max({V1.X, V2.X, V3.X})), FixCeil(std::max({V1.Y, V2.Y, V3.Y}))};
}

#if Q9_SIMD_SSE2
__m128i ClampLanes(__m128i V, __m128i Lo, __m128i Hi) {
  const __m128i below = _mm_cmplt_epi32(V, Lo);
  V = _mm_or_si128(_mm_and_si128(below, Lo), _mm_andnot_si128(below, V));
  const __m128i above = _mm_cmpgt_epi32(V, Hi);
  return _mm_or_si128(_mm_and_si128(above, Hi), _mm_andnot_si128(above, V));
}

// 0, D, 2D, 3D (wrapping): what four neighbouring pixels add to a value.
__m128i FourSteps(std::int32_t D) {
  const auto d = static_cast<std::uint32_t>(D);
  return _mm_set_epi32(static_cast<int>(3 * d), static_cast<int>(2 * d), static_cast<int>(d), 0);
}

// FillBox<true> four pixels at a time: the edge values, channels and
// coverage of four neighbours in a register each, and every group written
// back whole, its uncovered pixels unchanged. The groups must lie inside the
// clip rectangle and the row values must step.
void FillBoxFour(const TBox& Box, const TEdge (&E)[3], const TChannel (&Ch)[kChannels], const TFirstRow& First) {
  constexpr int kLanes = 4;
  const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
  const __m128i byteMask = _mm_set1_epi32(static_cast<int>(kByteMask << kSubBits));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  __m128i edgeRow[3], edgeStep[3], edgeDown[3];
  for (int e = 0; e < 3; ++e) {
    edgeRow[e] = _mm_sub_epi32(_mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(E[e].Start) - 1)),
                               FourSteps(E[e].DY));
    edgeStep[e] = _mm_set1_epi32(static_cast<int>(kLanes * static_cast<std::uint32_t>(E[e].DY)));
    edgeDown[e] = _mm_set1_epi32(E[e].DX);
  }
  __m128i valueRow[kChannels], valueStep[kChannels], valueDown[kChannels], lo[kChannels], hi[kChannels];
  for (int k = 0; k < kChannels; ++k) {
    valueRow[k] = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(First.Value[k])), FourSteps(Ch[k].DCdx));
    valueStep[k] = _mm_set1_epi32(static_cast<int>(kLanes * static_cast<std::uint32_t>(Ch[k].DCdx)));
    valueDown[k] = _mm_set1_epi32(Ch[k].DCdy);
    lo[k] = _mm_set1_epi32(Ch[k].Lo);
    hi[k] = _mm_set1_epi32(Ch[k].Hi);
  }
  std::uint8_t* row = Target.Bits + std::int64_t{Box.MinY} * Target.Pitch + std::int64_t{Box.MinX} * 4;
  for (std::int32_t y = 0; y < Box.Height; ++y, row += Target.Pitch) {
    __m128i edge[3] = {edgeRow[0], edgeRow[1], edgeRow[2]};
    __m128i value[kChannels] = {valueRow[0], valueRow[1], valueRow[2]};
    auto* pixel = reinterpret_cast<std::uint32_t*>(row);
    for (std::int32_t i = 0; i < Box.Width; i += kLanes) {
      const __m128i inBox = _mm_cmpgt_epi32(_mm_set1_epi32(Box.Width - i), lane);
      const __m128i covered =
          _mm_andnot_si128(_mm_srai_epi32(_mm_or_si128(_mm_or_si128(edge[0], edge[1]), edge[2]), 31), inBox);
      if (_mm_movemask_epi8(covered) != 0) {
        const __m128i b = ClampLanes(value[0], lo[0], hi[0]);
        const __m128i g = ClampLanes(value[1], lo[1], hi[1]);
        const __m128i r = ClampLanes(value[2], lo[2], hi[2]);
        const __m128i word = _mm_or_si128(
            _mm_or_si128(opaque, _mm_srli_epi32(b, kSubBits)),
            _mm_or_si128(_mm_and_si128(g, byteMask), _mm_slli_epi32(_mm_and_si128(r, byteMask), kSubBits)));
        auto* at = reinterpret_cast<__m128i*>(pixel + i);
        const __m128i old = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(covered, word), _mm_andnot_si128(covered, old)));
      }
      for (int e = 0; e < 3; ++e) edge[e] = _mm_sub_epi32(edge[e], edgeStep[e]);
      for (int k = 0; k < kChannels; ++k) value[k] = _mm_add_epi32(value[k], valueStep[k]);
    }
    for (int e = 0; e < 3; ++e) edgeRow[e] = _mm_add_epi32(edgeRow[e], edgeDown[e]);
    for (int k = 0; k < kChannels; ++k) valueRow[k] = _mm_add_epi32(valueRow[k], valueDown[k]);
  }
}
#endif
}  // namespace

void SetTriangleTarget(std::uint32_t* Bits, std::int32_t Pitch, const TRect& Clip) {
  Target.Bits = reinterpret_cast<std::uint8_t*>(Bits);
  Target.Pitch = Pitch;
  // Rows are packed, so the pitch bounds the columns; the rows are the caller's.
  Target.Clip = TRect{std::max(Clip.Left, 0), std::max(Clip.Top, 0), std::min(Clip.Right, Pitch / 4), Clip.Bottom};
  Target.SafeClip = Target.Clip.Right <= kSafePixels && Target.Clip.Bottom <= kSafePixels;
}

TFixedVertex FixVertex(float X, float Y, std::uint32_t Color) {
  TFixedVertex v;
  v.Valid = ToFixed(X, v.X) && ToFixed(Y, v.Y);
  for (int k = 0; k < kChannels; ++k)
    v.Channel[k] = static_cast<std::int32_t>(((Color >> kChannelShift[k]) & kByteMask) << kSubBits);
  return v;
}

void DrawShadedTriangle(const TVector3& P1, std::uint32_t Color1, const TVector3& P2, std::uint32_t Color2,
                        const TVector3& P3, std::uint32_t Color3) {
  DrawShadedTriangle(FixVertex(P1.X, P1.Y, Color1), FixVertex(P2.X, P2.Y, Color2), FixVertex(P3.X, P3.Y, Color3));
}

TRect ShadedTriangleBounds(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3) {
  if (!V1.Valid || !V2.Valid || !V3.Valid) return TRect{};
  return Bounds(V1, V2, V3);
}

bool ShadedTrianglesMeet(const TFixedVertex (&A)[3], const TFixedVertex (&B)[3]) {
  for (const TFixedVertex* v : {&A[0], &A[1], &A[2], &B[0], &B[1], &B[2]})
    if (!v->Valid) return false;
  const TRect a = Bounds(A[0], A[1], A[2]), b = Bounds(B[0], B[1], B[2]);
  const TRect box{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
  if (box.Right <= box.Left || box.Bottom <= box.Top) return false;
  if (std::int64_t{box.Right - box.Left} * (box.Bottom - box.Top) > kMeetPixels) return true;
  // The filler's own edges and its test: all three values, wrapping as
  // 32-bit numbers, positive.
  const auto edges = [&](const TFixedVertex (&V)[3], std::uint32_t (&Start)[3], std::uint32_t (&DX)[3],
                         std::uint32_t (&DY)[3]) {
    for (int e = 0; e < 3; ++e) {
      const TFixedVertex &from = V[e], &to = V[(e + 1) % 3];
      const TEdge edge = MakeEdge(from.X, from.Y, to.X, to.Y, box.Left, box.Top);
      Start[e] = static_cast<std::uint32_t>(edge.Start);
      DX[e] = static_cast<std::uint32_t>(edge.DX);
      DY[e] = static_cast<std::uint32_t>(edge.DY);
    }
  };
  std::uint32_t rowA[3], dxA[3], dyA[3], rowB[3], dxB[3], dyB[3];
  edges(A, rowA, dxA, dyA);
  edges(B, rowB, dxB, dyB);
  const auto inside = [](const std::uint32_t (&C)[3]) {
    return static_cast<std::int32_t>(C[0]) > 0 && static_cast<std::int32_t>(C[1]) > 0 &&
           static_cast<std::int32_t>(C[2]) > 0;
  };
  for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
    std::uint32_t ca[3] = {rowA[0], rowA[1], rowA[2]}, cb[3] = {rowB[0], rowB[1], rowB[2]};
    for (std::int32_t x = box.Left; x < box.Right; ++x) {
      if (inside(ca) && inside(cb)) return true;
      for (int e = 0; e < 3; ++e) {
        ca[e] -= dyA[e];
        cb[e] -= dyB[e];
      }
    }
    for (int e = 0; e < 3; ++e) {
      rowA[e] += dxA[e];
      rowB[e] += dxB[e];
    }
  }
  return false;
}

void DrawShadedTriangle(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3) {
  if (!Target.Bits || !V1.Valid || !V2.Valid || !V3.Valid) return;
  const std::int32_t x1 = V1.X, y1 = V1.Y, x2 = V2.X, y2 = V2.Y, x3 = V3.X, y3 = V3.Y;

  const TRect bounds = Bounds(V1, V2, V3);
  const std::int32_t minX = std::max(bounds.Left, Target.Clip.Left);
  const std::int32_t maxX = std::min(bounds.Right, Target.Clip.Right);
  const std::int32_t minY = std::max(bounds.Top, Target.Clip.Top);
  const std::int32_t maxY = std::min(bounds.Bottom, Target.Clip.Bottom);
  if (maxX <= minX || maxY <= minY) return;

  const TEdge e[3] = {MakeEdge(x1, y1, x2, y2, minX, minY), MakeEdge(x2, y2, x3, y3, minX, minY),
                      MakeEdge(x3, y3, x1, y1, minX, minY)};

  // Channel planes in 8.8 relative to P1; D is twice the signed area. A
  // channel equal at all three vertices has no gradient to divide out.
  const std::int32_t d = Sub(FixMul(Sub(x2, x1), Sub(y3, y1)), FixMul(Sub(x3, x1), Sub(y2, y1)));
  const std::int32_t tx = Sub(Mul(minX, kOne), x1);
  TChannel ch[kChannels];
  for (int k = 0; k < kChannels; ++k) {
    const std::int32_t a = V1.Channel[k], b = V2.Channel[k], c = V3.Channel[k];
    if (d != 0 && (a != b || a != c)) {
      const std::int32_t e1v = Sub(FixMul(a - c, e[0].DY), FixMul(b - a, e[2].DY));
      const std::int32_t e2v = Wrap(std::int64_t{FixMul(e[2].DX, b - a)} + FixMul(e[0].DX, c - a));
      ch[k].DCdx = FixDiv(Sub(0, e1v), d);
      ch[k].DCdy = FixDiv(Sub(0, e2v), d);
    }
    ch[k].Start = Wrap(std::int64_t{FixMul(ch[k].DCdx, tx)} + a);
    ch[k].Lo = std::min({a, b, c});
    ch[k].Hi = std::max({a, b, c});
  }

  const TBox box{minX, minY, maxX - minX, maxY - minY};
  const bool noWrap = (Target.SafeClip && Safe(x1) && Safe(y1) && Safe(x2) && Safe(y2) && Safe(x3) && Safe(y3)) ||
                      (NoWrapInBox(e[0], box.Width, box.Height) && NoWrapInBox(e[1], box.Width, box.Height) &&
                       NoWrapInBox(e[2], box.Width, box.Height));
  const TFirstRow first = FirstRow(box, ch, y1);
  if (!noWrap) return FillBox<false>(box, e, ch, y1, first);
#if Q9_SIMD_SSE2
  constexpr std::int32_t kGroup = 4;
  if (CPUFeatures.HasSSE2 && first.Steps && minX + (box.Width + kGroup - 1) / kGroup * kGroup <= Target.Clip.Right)
    return FillBoxFour(box, e, ch, first);
#endif
  FillBox<true>(box, e, ch, y1, first);
}
