#include "scene3d/FluxTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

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
// (A x 256) / D truncated toward zero and clamped to int32, for the six
// gradients of a triangle with one division. R is 256 / D raised by 2^-50:
// with the three roundings (of 256 / D, of the raise and of A x R) each
// quotient comes out above the exact one by a relative 5 to 12 units of
// 2^-53, away from zero. |A x 256| <= 2^39, so that shift is below 2^-10 / |D|,
// while a non-integral quotient lies at least 1 / |D| from the next integer:
// truncation keeps its integer part, and an integral one, moved away from
// zero by less than 1, truncates back to itself.
struct TQuotient {
  double R;
  explicit TQuotient(std::int32_t D) : R(kOne / static_cast<double>(D) * (1 + 0x1p-50)) {}
  std::int32_t operator()(std::int32_t A) const {
    return static_cast<std::int32_t>(std::clamp(A * R, double{INT32_MIN}, double{INT32_MAX}));
  }
};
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
  const bool topLeft = (e.DY < 0) | ((e.DY == 0) & (e.DX > 0));  // unpredictable: no branch
  c = Wrap(std::int64_t{c} + (topLeft ? kOne : 0));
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

struct TBox {
  std::int32_t MinX, MinY, Width, Height;
};

// Row values step by dC/dy exactly (the product's truncation moves with it)
// as long as the rows' offset from P1 does not wrap.
std::int32_t FirstRowOffset(const TBox& Box, std::int32_t Y1) { return Sub(Mul(Box.MinY, kOne), Y1); }
bool RowsStep(const TBox& Box, std::int32_t Y1) {
  const std::int32_t ty0 = FirstRowOffset(Box, Y1);
  return std::int64_t{Box.MinY} * kOne - Y1 == ty0 &&
         std::int64_t{ty0} + std::int64_t{Box.Height - 1} * kOne <= INT32_MAX;
}

struct TChannel {
  std::int32_t DCdx = 0, DCdy = 0, Start = 0, Lo = 0, Hi = 0;
};

// A channel's value at the start of the box's row ty (24.8, from P1).
std::uint32_t RowValue(const TChannel& C, std::int32_t Ty) {
  return static_cast<std::uint32_t>(Wrap(std::int64_t{C.Start} + FixMul(C.DCdy, Ty)));
}

// Twice the triangle's signed area, as the channel planes divide by it.
std::int32_t TwiceArea(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3) {
  return Sub(FixMul(Sub(V2.X, V1.X), Sub(V3.Y, V1.Y)), FixMul(Sub(V3.X, V1.X), Sub(V2.Y, V1.Y)));
}

// Channel planes in 8.8 relative to P1. The
// vertex channels are whole bytes, so a difference of two is 256 x delta
// and its fixed-point product with an edge step is delta x step, wrapped;
// the dividends are those sums negated. A channel equal at all three
// vertices gets zero dividends and so no gradient.
void SetUpChannels(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3, const TEdge (&E)[3],
                   std::int32_t MinX, TChannel (&Ch)[kChannels]) {
  const std::int32_t d = TwiceArea(V1, V2, V3);
  const std::int32_t tx = Sub(Mul(MinX, kOne), V1.X);
  const TQuotient quotient(d);
  const auto u = [](std::int32_t V) { return static_cast<std::uint32_t>(V); };
  for (int k = 0; k < kChannels; ++k) {
    const std::int32_t a = V1.Channel[k], b = V2.Channel[k], c = V3.Channel[k];
    if (d != 0) {
      const std::uint32_t ac = u((a - c) >> kSubBits), ba = u((b - a) >> kSubBits);
      Ch[k].DCdx = quotient(static_cast<std::int32_t>(ba * u(E[2].DY) - ac * u(E[0].DY)));
      Ch[k].DCdy = quotient(static_cast<std::int32_t>(ac * u(E[0].DX) - ba * u(E[2].DX)));
    }
    Ch[k].Start = Wrap(std::int64_t{FixMul(Ch[k].DCdx, tx)} + a);
    Ch[k].Lo = std::min(std::min(a, b), c);
    Ch[k].Hi = std::max(std::max(a, b), c);
  }
}

// The rows of the box. With NoWrap the three edge values, less one, are exact
// over the box: a pixel is covered when none is negative, and a row's covered
// pixels form one run. Otherwise the values wrap as 32-bit arithmetic does and
// runs are sought along the whole row. The channels are stepped only across
// covered pixels; jumping to column i by one product gives the same value as
// i additions, modulo 2^32.
template <bool kNoWrap>
void FillBox(const TBox& Box, const TEdge (&E)[3], const TChannel (&Ch)[kChannels], std::int32_t Y1, bool StepRows) {
  constexpr std::uint32_t kBias = kNoWrap ? 1 : 0;
  std::uint8_t* row = Target.Bits + std::int64_t{Box.MinY} * Target.Pitch + std::int64_t{Box.MinX} * 4;
  const std::uint32_t dx1 = static_cast<std::uint32_t>(E[0].DX), dx2 = static_cast<std::uint32_t>(E[1].DX),
                      dx3 = static_cast<std::uint32_t>(E[2].DX);
  const std::uint32_t dy1 = static_cast<std::uint32_t>(E[0].DY), dy2 = static_cast<std::uint32_t>(E[1].DY),
                      dy3 = static_cast<std::uint32_t>(E[2].DY);
  std::uint32_t cy1 = static_cast<std::uint32_t>(E[0].Start) - kBias,
                cy2 = static_cast<std::uint32_t>(E[1].Start) - kBias,
                cy3 = static_cast<std::uint32_t>(E[2].Start) - kBias;
  std::uint32_t rowValue[kChannels];
  const std::int32_t ty0 = FirstRowOffset(Box, Y1);
  for (int k = 0; k < kChannels; ++k) rowValue[k] = RowValue(Ch[k], ty0);
  for (std::int32_t y = Box.MinY; y < Box.MinY + Box.Height; ++y, row += Target.Pitch) {
    std::uint32_t cx1 = cy1, cx2 = cy2, cx3 = cy3;
    cy1 += dx1;
    cy2 += dx2;
    cy3 += dx3;
    const auto covered = [&] {
      if constexpr (kNoWrap) return static_cast<std::int32_t>(cx1 | cx2 | cx3) >= 0;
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
      if (!StepRows) {
        const std::int32_t ty = Sub(Mul(y, kOne), Y1);
        for (int k = 0; k < kChannels; ++k) rowValue[k] = RowValue(Ch[k], ty);
      }
      std::uint32_t v[kChannels];
      for (int k = 0; k < kChannels; ++k)
        v[k] = rowValue[k] + static_cast<std::uint32_t>(Ch[k].DCdx) * static_cast<std::uint32_t>(i);
      do {
        std::uint32_t word = kOpaque;
        for (int k = 0; k < kChannels; ++k) {
          word |=
              static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(v[k]), Ch[k].Lo, Ch[k].Hi) >> kSubBits)
              << kChannelShift[k];
          v[k] += static_cast<std::uint32_t>(Ch[k].DCdx);
        }
        pixel[i] = word;
        step();
        ++i;
      } while (i < Box.Width && covered());
      if constexpr (kNoWrap) break;
    }
    if (StepRows)
      for (int k = 0; k < kChannels; ++k) rowValue[k] += static_cast<std::uint32_t>(Ch[k].DCdy);
  }
}

// The pixels a triangle of valid vertices may cover, before clipping.
inline TRect Bounds(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3) {
  return TRect{FixCeil(std::min(std::min(V1.X, V2.X), V3.X)), FixCeil(std::min(std::min(V1.Y, V2.Y), V3.Y)),
               FixCeil(std::max(std::max(V1.X, V2.X), V3.X)), FixCeil(std::max(std::max(V1.Y, V2.Y), V3.Y))};
}

#if Q9_SIMD_SSE2
constexpr int kLanes = 4;

// A x B modulo 2^32 in every lane. SSE2 multiplies only lanes 0 and 2
// (to 64 bits), so lanes 1 and 3 are moved down for a second product.
__m128i MulLanes(__m128i A, __m128i B) {
  const __m128i even = _mm_mul_epu32(A, B), odd = _mm_mul_epu32(_mm_srli_epi64(A, 32), _mm_srli_epi64(B, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(3, 1, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(3, 1, 2, 0)));
}

// FixMul in every lane: bits 8 to 39 of the signed 64-bit product. The
// unsigned product U differs from the signed one by 2^32 x (B if A < 0, plus
// A if B < 0), so those bits are (U >> 8) less that sum shifted up by 24.
__m128i FixMulLanes(__m128i A, __m128i B) {
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(A, B), kSubBits);
  const __m128i odd = _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(A, 32), _mm_srli_epi64(B, 32)), 32 - kSubBits);
  const __m128i lowHalves = _mm_set_epi32(0, -1, 0, -1);
  const __m128i product = _mm_or_si128(_mm_and_si128(lowHalves, even), _mm_andnot_si128(lowHalves, odd));
  const __m128i signs = _mm_add_epi32(_mm_and_si128(B, _mm_srai_epi32(A, 31)), _mm_and_si128(A, _mm_srai_epi32(B, 31)));
  return _mm_sub_epi32(product, _mm_slli_epi32(signs, 32 - kSubBits));
}

__m128i Broadcast(__m128i V, int Lane) {
  switch (Lane) {
    case 0:
      return _mm_shuffle_epi32(V, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
      return _mm_shuffle_epi32(V, _MM_SHUFFLE(1, 1, 1, 1));
    default:
      return _mm_shuffle_epi32(V, _MM_SHUFFLE(2, 2, 2, 2));
  }
}

// MakeEdge for the three edges at once, edge e in lane e (lane 3 unused).
struct TEdgeLanes {
  __m128i Start, DX, DY;
  bool Near;  // every coordinate Safe
};

// Safe in every lane of both: the bits from kSafeBits up all copy the sign.
constexpr int kSafeBits = 17;
static_assert(kSafeFixed == 1 << kSafeBits);
bool SafeLanes(__m128i X, __m128i Y) {
  const auto safe = [](__m128i V) { return _mm_cmpeq_epi32(_mm_srai_epi32(V, kSafeBits), _mm_srai_epi32(V, 31)); };
  return _mm_movemask_epi8(_mm_and_si128(safe(X), safe(Y))) == 0xFFFF;
}

TEdgeLanes EdgeLanes(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3, std::int32_t MinX,
                     std::int32_t MinY) {
  const auto xy = [](const TFixedVertex& V) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&V.X)));
  };
  const __m128 v12 = _mm_castsi128_ps(_mm_unpacklo_epi32(_mm_castps_si128(xy(V1)), _mm_castps_si128(xy(V2))));
  const __m128i x = _mm_castps_si128(_mm_shuffle_ps(v12, xy(V3), _MM_SHUFFLE(0, 0, 1, 0)));
  const __m128i y = _mm_castps_si128(_mm_shuffle_ps(v12, xy(V3), _MM_SHUFFLE(1, 1, 3, 2)));
  TEdgeLanes l;
  l.DX = _mm_sub_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 0, 2, 1)));
  l.DY = _mm_sub_epi32(y, _mm_shuffle_epi32(y, _MM_SHUFFLE(3, 0, 2, 1)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i topLeft = _mm_or_si128(_mm_cmplt_epi32(l.DY, zero),
                                       _mm_and_si128(_mm_cmpeq_epi32(l.DY, zero), _mm_cmpgt_epi32(l.DX, zero)));
  const __m128i c =
      _mm_sub_epi32(_mm_sub_epi32(FixMulLanes(l.DY, x), FixMulLanes(l.DX, y)), _mm_slli_epi32(topLeft, kSubBits));
  l.Start = _mm_sub_epi32(_mm_add_epi32(c, MulLanes(l.DX, _mm_set1_epi32(MinY))), MulLanes(l.DY, _mm_set1_epi32(MinX)));
  l.Near = SafeLanes(x, y);
  return l;
}

// NoWrapInBox of all three edges; wanted only far from the origin.
bool NoWrapInBox(const TEdgeLanes& L, const TBox& Box) {
  alignas(16) std::int32_t start[kLanes], dx[kLanes], dy[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(start), L.Start);
  _mm_store_si128(reinterpret_cast<__m128i*>(dx), L.DX);
  _mm_store_si128(reinterpret_cast<__m128i*>(dy), L.DY);
  for (int e = 0; e < 3; ++e)
    if (!NoWrapInBox(TEdge{dx[e], dy[e], start[e]}, Box.Width, Box.Height)) return false;
  return true;
}

// A pixel's channels with blue, green, red in lanes 0 to 2 and the alpha in
// lane 3, whose range [255, 255] makes it opaque. Lo and Hi are the ranges
// shifted down to bytes as 16-bit lanes, twice: one pixel in each half.
// Clamping the 8.8 value to [Lo, Hi] and shifting equals shifting and then
// clamping, as the range ends are whole bytes; values saturated to 16 bits
// on the way stay on their side of the range.
struct TPixelLanes {
  __m128i Value, DX, DX2, DX3, DX4, DY, Lo, Hi;
};

// The vertex channels in lanes 0 to 2 and zero in lane 3, read together
// with Y, which precedes them.
static_assert(offsetof(TFixedVertex, Channel) == offsetof(TFixedVertex, Y) + sizeof(std::int32_t) &&
              offsetof(TFixedVertex, Y) + sizeof(__m128i) <= sizeof(TFixedVertex));
__m128i ChannelLanes(const TFixedVertex& V) {
  __m128i v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&V) + offsetof(TFixedVertex, Y), sizeof v);
  return _mm_srli_si128(v, sizeof(std::int32_t));
}

// A vector's lanes 0 and 2 (Even) and 1 and 3 (Odd), each in the low half
// of a 64-bit lane: SSE2 multiplies only those halves.
struct TSplitLanes {
  __m128i Even, Odd;
};

// A x P - B x Q in every lane, modulo 2^32; P and Q the same in every lane.
TSplitLanes Difference(__m128i A, __m128i P, __m128i B, __m128i Q) {
  return {_mm_sub_epi32(_mm_mul_epu32(A, P), _mm_mul_epu32(B, Q)),
          _mm_sub_epi32(_mm_mul_epu32(_mm_srli_epi64(A, 32), P), _mm_mul_epu32(_mm_srli_epi64(B, 32), Q))};
}

// TQuotient of every lane, as the scalar form computes it. Below -2^31 the
// conversion gives INT32_MIN by itself, so only the upper end is clamped.
__m128i Quotients(const TSplitLanes& A, const TQuotient& Q) {
  const __m128d r = _mm_set1_pd(Q.R), hi = _mm_set1_pd(INT32_MAX);
  const auto half = [&](__m128i V) {
    const __m128d x = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(V, _MM_SHUFFLE(3, 1, 2, 0))), r);
    return _mm_cvttpd_epi32(_mm_min_pd(x, hi));
  };
  return _mm_unpacklo_epi32(half(A.Even), half(A.Odd));
}

// SetUpChannels with the channels in lanes, and their values at the start
// of the box's row Ty (24.8, from P1).
TPixelLanes PixelLanes(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3, const TEdgeLanes& E,
                       std::int32_t MinX, std::int32_t Ty) {
  const __m128i a = ChannelLanes(V1), b = ChannelLanes(V2), c = ChannelLanes(V3);
  TPixelLanes l;
  const std::int32_t d = TwiceArea(V1, V2, V3);
  if (d != 0) {
    const __m128i ac = _mm_srai_epi32(_mm_sub_epi32(a, c), kSubBits);
    const __m128i ba = _mm_srai_epi32(_mm_sub_epi32(b, a), kSubBits);
    const TQuotient quotient(d);
    l.DX = Quotients(Difference(ba, Broadcast(E.DY, 2), ac, Broadcast(E.DY, 0)), quotient);
    l.DY = Quotients(Difference(ac, Broadcast(E.DX, 0), ba, Broadcast(E.DX, 2)), quotient);
  } else {
    l.DX = l.DY = _mm_setzero_si128();
  }
  const __m128i tx = _mm_set1_epi32(Sub(Mul(MinX, kOne), V1.X));
  l.Value = _mm_add_epi32(_mm_add_epi32(a, FixMulLanes(l.DX, tx)), FixMulLanes(l.DY, _mm_set1_epi32(Ty)));
  l.DX2 = _mm_add_epi32(l.DX, l.DX);
  l.DX3 = _mm_add_epi32(l.DX2, l.DX);
  l.DX4 = _mm_add_epi32(l.DX2, l.DX2);
  const __m128i a8 = _mm_srli_epi32(a, kSubBits), b8 = _mm_srli_epi32(b, kSubBits), c8 = _mm_srli_epi32(c, kSubBits);
  const __m128i lo = _mm_min_epi16(_mm_min_epi16(a8, b8), c8), hi = _mm_max_epi16(_mm_max_epi16(a8, b8), c8);
  const __m128i alpha = _mm_set_epi16(kByteMask, 0, 0, 0, kByteMask, 0, 0, 0);
  l.Lo = _mm_or_si128(_mm_packs_epi32(lo, lo), alpha);
  l.Hi = _mm_or_si128(_mm_packs_epi32(hi, hi), alpha);
  return l;
}

// Four neighbouring pixels, the first with channels V.
__m128i FourPixels(__m128i V, const TPixelLanes& L) {
  const auto clamp = [&](__m128i A, __m128i B) {
    return _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(A, B), L.Lo), L.Hi);
  };
  const __m128i first = clamp(_mm_srai_epi32(V, kSubBits), _mm_srai_epi32(_mm_add_epi32(V, L.DX), kSubBits));
  const __m128i second =
      clamp(_mm_srai_epi32(_mm_add_epi32(V, L.DX2), kSubBits), _mm_srai_epi32(_mm_add_epi32(V, L.DX3), kSubBits));
  return _mm_packus_epi16(first, second);
}

// Each edge's values, less one, at the four pixels of a group in a register,
// with their steps to the next group and the next row; lane values below
// zero mark pixels not written. Tail holds the columns left in the box less
// one, so that lanes past the box are not written either.
struct TGroupEdges {
  __m128i Row[3], Step[3], Down[3], Tail;
};

TGroupEdges GroupEdges(const TEdgeLanes& E, std::int32_t Width) {
  // The edge lanes at the group's four columns, transposed.
  const __m128i column0 = _mm_sub_epi32(E.Start, _mm_set1_epi32(1)), column1 = _mm_sub_epi32(column0, E.DY),
                column2 = _mm_sub_epi32(column1, E.DY), column3 = _mm_sub_epi32(column2, E.DY);
  const __m128i low01 = _mm_unpacklo_epi32(column0, column1), low23 = _mm_unpacklo_epi32(column2, column3),
                high01 = _mm_unpackhi_epi32(column0, column1), high23 = _mm_unpackhi_epi32(column2, column3);
  TGroupEdges g{
      {_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23), _mm_unpacklo_epi64(high01, high23)},
      {},
      {},
      _mm_sub_epi32(_mm_set1_epi32(Width - 1), _mm_set_epi32(3, 2, 1, 0))};
  const __m128i groupStep = _mm_slli_epi32(E.DY, 2);
  for (int e = 0; e < 3; ++e) {
    g.Step[e] = Broadcast(groupStep, e);
    g.Down[e] = Broadcast(E.DX, e);
  }
  return g;
}

__m128i Outside(const __m128i (&Edge)[3], __m128i Tail) {
  return _mm_or_si128(_mm_or_si128(Edge[0], Edge[1]), _mm_or_si128(Edge[2], Tail));
}

// The box's rows, every group written back whole, its uncovered pixels
// unchanged (no branch on coverage: it would often mispredict). kOneGroup:
// the box is at most one group wide.
template <bool kOneGroup>
void FillRows(const TBox& Box, TGroupEdges& G, const TPixelLanes& L) {
  const std::int32_t width = kOneGroup ? kLanes : Box.Width;
  const __m128i four = _mm_set1_epi32(kLanes);
  __m128i valueRow = L.Value;
  std::uint8_t* row = Target.Bits + std::int64_t{Box.MinY} * Target.Pitch + std::int64_t{Box.MinX} * 4;
  for (std::int32_t y = 0; y < Box.Height; ++y, row += Target.Pitch) {
    __m128i edge[3] = {G.Row[0], G.Row[1], G.Row[2]}, tail = G.Tail, value = valueRow;
    auto* pixel = reinterpret_cast<std::uint32_t*>(row);
    for (std::int32_t i = 0; i < width; i += kLanes) {
      const __m128i keep = _mm_srai_epi32(Outside(edge, tail), 31);
      auto* at = reinterpret_cast<__m128i*>(pixel + i);
      _mm_storeu_si128(
          at, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(at)), _mm_andnot_si128(keep, FourPixels(value, L))));
      for (int e = 0; e < 3; ++e) edge[e] = _mm_sub_epi32(edge[e], G.Step[e]);
      tail = _mm_sub_epi32(tail, four);
      value = _mm_add_epi32(value, L.DX4);
    }
    for (int e = 0; e < 3; ++e) G.Row[e] = _mm_add_epi32(G.Row[e], G.Down[e]);
    valueRow = _mm_add_epi32(valueRow, L.DY);
  }
}

// FillBox<true> four pixels at a time. The groups must lie inside the clip
// rectangle and the row values must step. Whether a box covers anything is
// not asked first: the set-up is cheaper than the branch.
void FillBoxFour(const TBox& Box, const TEdgeLanes& E, const TFixedVertex& V1, const TFixedVertex& V2,
                 const TFixedVertex& V3) {
  TGroupEdges g = GroupEdges(E, Box.Width);
  const TPixelLanes lanes = PixelLanes(V1, V2, V3, E, Box.MinX, FirstRowOffset(Box, V1.Y));
  if (Box.Width <= kLanes) FillRows<true>(Box, g, lanes);
  else FillRows<false>(Box, g, lanes);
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
  const auto edges = [&](const TFixedVertex(&V)[3], std::uint32_t(&Start)[3], std::uint32_t(&DX)[3],
                         std::uint32_t(&DY)[3]) {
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
  const auto inside = [](const std::uint32_t(&C)[3]) {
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

  const TBox box{minX, minY, maxX - minX, maxY - minY};
  const bool stepRows = RowsStep(box, y1);
#if Q9_SIMD_SSE2
  if (stepRows && CPUFeatures.HasSSE2 && minX + (box.Width + kLanes - 1) / kLanes * kLanes <= Target.Clip.Right) {
    const TEdgeLanes lanes = EdgeLanes(V1, V2, V3, minX, minY);
    if ((Target.SafeClip && lanes.Near) || NoWrapInBox(lanes, box)) return FillBoxFour(box, lanes, V1, V2, V3);
  }
#endif
  const bool safe = Target.SafeClip && Safe(x1) && Safe(y1) && Safe(x2) && Safe(y2) && Safe(x3) && Safe(y3);
  const TEdge e[3] = {MakeEdge(x1, y1, x2, y2, minX, minY), MakeEdge(x2, y2, x3, y3, minX, minY),
                      MakeEdge(x3, y3, x1, y1, minX, minY)};
  const bool noWrap = safe || (NoWrapInBox(e[0], box.Width, box.Height) && NoWrapInBox(e[1], box.Width, box.Height) &&
                               NoWrapInBox(e[2], box.Width, box.Height));
  TChannel ch[kChannels];
  SetUpChannels(V1, V2, V3, e, minX, ch);
  if (noWrap) FillBox<true>(box, e, ch, y1, stepRows);
  else FillBox<false>(box, e, ch, y1, stepRows);
}
