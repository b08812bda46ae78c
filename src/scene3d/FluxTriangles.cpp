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
  const double Scaled = static_cast<double>(V) * kOne;
  if (std::isnan(Scaled)) return false;
  Out = static_cast<std::int32_t>(RoundToInt(std::clamp<double>(Scaled, INT32_MIN, INT32_MAX)));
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
  TEdge E{Sub(XA, XB), Sub(YA, YB), 0};
  std::int32_t C = Sub(FixMul(E.DY, XA), FixMul(E.DX, YA));
  const bool TopLeft = (E.DY < 0) | ((E.DY == 0) & (E.DX > 0));  // unpredictable: no branch
  C = Wrap(std::int64_t{C} + (TopLeft ? kOne : 0));
  E.Start = Wrap(std::int64_t{C} + Mul(E.DX, MinY) - Mul(E.DY, MinX));
  return E;
}

// Whether the edge value less one stays inside int32 over a Width x Height
// box. Linear: the corners suffice.
bool NoWrapInBox(const TEdge& E, std::int32_t Width, std::int32_t Height) {
  for (std::int64_t Dy : {std::int64_t{0}, std::int64_t{Height} - 1})
    for (std::int64_t Dx : {std::int64_t{0}, std::int64_t{Width} - 1}) {
      const std::int64_t V = std::int64_t{E.Start} - 1 + E.DX * Dy - E.DY * Dx;
      if (V < INT32_MIN || V > INT32_MAX) return false;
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
  const std::int32_t Ty0 = FirstRowOffset(Box, Y1);
  return std::int64_t{Box.MinY} * kOne - Y1 == Ty0 &&
         std::int64_t{Ty0} + std::int64_t{Box.Height - 1} * kOne <= INT32_MAX;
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
  const std::int32_t D = TwiceArea(V1, V2, V3);
  const std::int32_t Tx = Sub(Mul(MinX, kOne), V1.X);
  const TQuotient Quotient(D);
  const auto U = [](std::int32_t V) { return static_cast<std::uint32_t>(V); };
  for (int K = 0; K < kChannels; ++K) {
    const std::int32_t A = V1.Channel[K], B = V2.Channel[K], C = V3.Channel[K];
    if (D != 0) {
      const std::uint32_t Ac = U((A - C) >> kSubBits), Ba = U((B - A) >> kSubBits);
      Ch[K].DCdx = Quotient(static_cast<std::int32_t>(Ba * U(E[2].DY) - Ac * U(E[0].DY)));
      Ch[K].DCdy = Quotient(static_cast<std::int32_t>(Ac * U(E[0].DX) - Ba * U(E[2].DX)));
    }
    Ch[K].Start = Wrap(std::int64_t{FixMul(Ch[K].DCdx, Tx)} + A);
    Ch[K].Lo = std::min(std::min(A, B), C);
    Ch[K].Hi = std::max(std::max(A, B), C);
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
  std::uint8_t* Row = Target.Bits + std::int64_t{Box.MinY} * Target.Pitch + std::int64_t{Box.MinX} * 4;
  const std::uint32_t Dx1 = static_cast<std::uint32_t>(E[0].DX), Dx2 = static_cast<std::uint32_t>(E[1].DX),
                      Dx3 = static_cast<std::uint32_t>(E[2].DX);
  const std::uint32_t Dy1 = static_cast<std::uint32_t>(E[0].DY), Dy2 = static_cast<std::uint32_t>(E[1].DY),
                      Dy3 = static_cast<std::uint32_t>(E[2].DY);
  std::uint32_t Cy1 = static_cast<std::uint32_t>(E[0].Start) - kBias,
                Cy2 = static_cast<std::uint32_t>(E[1].Start) - kBias,
                Cy3 = static_cast<std::uint32_t>(E[2].Start) - kBias;
  std::uint32_t RowValues[kChannels];
  const std::int32_t Ty0 = FirstRowOffset(Box, Y1);
  for (int K = 0; K < kChannels; ++K) RowValues[K] = RowValue(Ch[K], Ty0);
  for (std::int32_t Y = Box.MinY; Y < Box.MinY + Box.Height; ++Y, Row += Target.Pitch) {
    std::uint32_t Cx1 = Cy1, Cx2 = Cy2, Cx3 = Cy3;
    Cy1 += Dx1;
    Cy2 += Dx2;
    Cy3 += Dx3;
    const auto Covered = [&] {
      if constexpr (kNoWrap) return static_cast<std::int32_t>(Cx1 | Cx2 | Cx3) >= 0;
      else
        return static_cast<std::int32_t>(Cx1) > 0 && static_cast<std::int32_t>(Cx2) > 0 &&
               static_cast<std::int32_t>(Cx3) > 0;
    };
    const auto Step = [&] {
      Cx1 -= Dy1;
      Cx2 -= Dy2;
      Cx3 -= Dy3;
    };
    auto* Pixel = reinterpret_cast<std::uint32_t*>(Row);
    std::int32_t I = 0;
    while (true) {
      for (; I < Box.Width && !Covered(); ++I) Step();
      if (I >= Box.Width) break;
      if (!StepRows) {
        const std::int32_t Ty = Sub(Mul(Y, kOne), Y1);
        for (int K = 0; K < kChannels; ++K) RowValues[K] = RowValue(Ch[K], Ty);
      }
      std::uint32_t V[kChannels];
      for (int K = 0; K < kChannels; ++K)
        V[K] = RowValues[K] + static_cast<std::uint32_t>(Ch[K].DCdx) * static_cast<std::uint32_t>(I);
      do {
        std::uint32_t Word = kOpaque;
        for (int K = 0; K < kChannels; ++K) {
          Word |=
              static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(V[K]), Ch[K].Lo, Ch[K].Hi) >> kSubBits)
              << kChannelShift[K];
          V[K] += static_cast<std::uint32_t>(Ch[K].DCdx);
        }
        Pixel[I] = Word;
        Step();
        ++I;
      } while (I < Box.Width && Covered());
      if constexpr (kNoWrap) break;
    }
    if (StepRows)
      for (int K = 0; K < kChannels; ++K) RowValues[K] += static_cast<std::uint32_t>(Ch[K].DCdy);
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
  const __m128i Even = _mm_mul_epu32(A, B), Odd = _mm_mul_epu32(_mm_srli_epi64(A, 32), _mm_srli_epi64(B, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(Even, _MM_SHUFFLE(3, 1, 2, 0)),
                            _mm_shuffle_epi32(Odd, _MM_SHUFFLE(3, 1, 2, 0)));
}

// FixMul in every lane: bits 8 to 39 of the signed 64-bit product. The
// unsigned product U differs from the signed one by 2^32 x (B if A < 0, plus
// A if B < 0), so those bits are (U >> 8) less that sum shifted up by 24.
__m128i FixMulLanes(__m128i A, __m128i B) {
  const __m128i Even = _mm_srli_epi64(_mm_mul_epu32(A, B), kSubBits);
  const __m128i Odd = _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(A, 32), _mm_srli_epi64(B, 32)), 32 - kSubBits);
  const __m128i LowHalves = _mm_set_epi32(0, -1, 0, -1);
  const __m128i Product = _mm_or_si128(_mm_and_si128(LowHalves, Even), _mm_andnot_si128(LowHalves, Odd));
  const __m128i Signs = _mm_add_epi32(_mm_and_si128(B, _mm_srai_epi32(A, 31)), _mm_and_si128(A, _mm_srai_epi32(B, 31)));
  return _mm_sub_epi32(Product, _mm_slli_epi32(Signs, 32 - kSubBits));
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
  const auto Safe = [](__m128i V) { return _mm_cmpeq_epi32(_mm_srai_epi32(V, kSafeBits), _mm_srai_epi32(V, 31)); };
  return _mm_movemask_epi8(_mm_and_si128(Safe(X), Safe(Y))) == 0xFFFF;
}

TEdgeLanes EdgeLanes(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3, std::int32_t MinX,
                     std::int32_t MinY) {
  const auto Xy = [](const TFixedVertex& V) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&V.X)));
  };
  const __m128 V12 = _mm_castsi128_ps(_mm_unpacklo_epi32(_mm_castps_si128(Xy(V1)), _mm_castps_si128(Xy(V2))));
  const __m128i X = _mm_castps_si128(_mm_shuffle_ps(V12, Xy(V3), _MM_SHUFFLE(0, 0, 1, 0)));
  const __m128i Y = _mm_castps_si128(_mm_shuffle_ps(V12, Xy(V3), _MM_SHUFFLE(1, 1, 3, 2)));
  TEdgeLanes L;
  L.DX = _mm_sub_epi32(X, _mm_shuffle_epi32(X, _MM_SHUFFLE(3, 0, 2, 1)));
  L.DY = _mm_sub_epi32(Y, _mm_shuffle_epi32(Y, _MM_SHUFFLE(3, 0, 2, 1)));
  const __m128i Zero = _mm_setzero_si128();
  const __m128i TopLeft = _mm_or_si128(_mm_cmplt_epi32(L.DY, Zero),
                                       _mm_and_si128(_mm_cmpeq_epi32(L.DY, Zero), _mm_cmpgt_epi32(L.DX, Zero)));
  const __m128i C =
      _mm_sub_epi32(_mm_sub_epi32(FixMulLanes(L.DY, X), FixMulLanes(L.DX, Y)), _mm_slli_epi32(TopLeft, kSubBits));
  L.Start = _mm_sub_epi32(_mm_add_epi32(C, MulLanes(L.DX, _mm_set1_epi32(MinY))), MulLanes(L.DY, _mm_set1_epi32(MinX)));
  L.Near = SafeLanes(X, Y);
  return L;
}

// NoWrapInBox of all three edges; wanted only far from the origin.
bool NoWrapInBox(const TEdgeLanes& L, const TBox& Box) {
  alignas(16) std::int32_t Start[kLanes], Dx[kLanes], Dy[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(Start), L.Start);
  _mm_store_si128(reinterpret_cast<__m128i*>(Dx), L.DX);
  _mm_store_si128(reinterpret_cast<__m128i*>(Dy), L.DY);
  for (int E = 0; E < 3; ++E)
    if (!NoWrapInBox(TEdge{Dx[E], Dy[E], Start[E]}, Box.Width, Box.Height)) return false;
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
  __m128i Lanes;
  std::memcpy(&Lanes, reinterpret_cast<const unsigned char*>(&V) + offsetof(TFixedVertex, Y), sizeof Lanes);
  return _mm_srli_si128(Lanes, sizeof(std::int32_t));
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
  const __m128d R = _mm_set1_pd(Q.R), Hi = _mm_set1_pd(INT32_MAX);
  const auto Half = [&](__m128i V) {
    const __m128d X = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(V, _MM_SHUFFLE(3, 1, 2, 0))), R);
    return _mm_cvttpd_epi32(_mm_min_pd(X, Hi));
  };
  return _mm_unpacklo_epi32(Half(A.Even), Half(A.Odd));
}

// SetUpChannels with the channels in lanes, and their values at the start
// of the box's row Ty (24.8, from P1).
TPixelLanes PixelLanes(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3, const TEdgeLanes& E,
                       std::int32_t MinX, std::int32_t Ty) {
  const __m128i A = ChannelLanes(V1), B = ChannelLanes(V2), C = ChannelLanes(V3);
  TPixelLanes L;
  const std::int32_t D = TwiceArea(V1, V2, V3);
  if (D != 0) {
    const __m128i Ac = _mm_srai_epi32(_mm_sub_epi32(A, C), kSubBits);
    const __m128i Ba = _mm_srai_epi32(_mm_sub_epi32(B, A), kSubBits);
    const TQuotient Quotient(D);
    L.DX = Quotients(Difference(Ba, Broadcast(E.DY, 2), Ac, Broadcast(E.DY, 0)), Quotient);
    L.DY = Quotients(Difference(Ac, Broadcast(E.DX, 0), Ba, Broadcast(E.DX, 2)), Quotient);
  } else {
    L.DX = L.DY = _mm_setzero_si128();
  }
  const __m128i Tx = _mm_set1_epi32(Sub(Mul(MinX, kOne), V1.X));
  L.Value = _mm_add_epi32(_mm_add_epi32(A, FixMulLanes(L.DX, Tx)), FixMulLanes(L.DY, _mm_set1_epi32(Ty)));
  L.DX2 = _mm_add_epi32(L.DX, L.DX);
  L.DX3 = _mm_add_epi32(L.DX2, L.DX);
  L.DX4 = _mm_add_epi32(L.DX2, L.DX2);
  const __m128i A8 = _mm_srli_epi32(A, kSubBits), B8 = _mm_srli_epi32(B, kSubBits), C8 = _mm_srli_epi32(C, kSubBits);
  const __m128i Lo = _mm_min_epi16(_mm_min_epi16(A8, B8), C8), Hi = _mm_max_epi16(_mm_max_epi16(A8, B8), C8);
  const __m128i Alpha = _mm_set_epi16(kByteMask, 0, 0, 0, kByteMask, 0, 0, 0);
  L.Lo = _mm_or_si128(_mm_packs_epi32(Lo, Lo), Alpha);
  L.Hi = _mm_or_si128(_mm_packs_epi32(Hi, Hi), Alpha);
  return L;
}

// Four neighbouring pixels, the first with channels V.
__m128i FourPixels(__m128i V, const TPixelLanes& L) {
  const auto Clamp = [&](__m128i A, __m128i B) {
    return _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(A, B), L.Lo), L.Hi);
  };
  const __m128i First = Clamp(_mm_srai_epi32(V, kSubBits), _mm_srai_epi32(_mm_add_epi32(V, L.DX), kSubBits));
  const __m128i Second =
      Clamp(_mm_srai_epi32(_mm_add_epi32(V, L.DX2), kSubBits), _mm_srai_epi32(_mm_add_epi32(V, L.DX3), kSubBits));
  return _mm_packus_epi16(First, Second);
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
  const __m128i Column0 = _mm_sub_epi32(E.Start, _mm_set1_epi32(1)), Column1 = _mm_sub_epi32(Column0, E.DY),
                Column2 = _mm_sub_epi32(Column1, E.DY), Column3 = _mm_sub_epi32(Column2, E.DY);
  const __m128i Low01 = _mm_unpacklo_epi32(Column0, Column1), Low23 = _mm_unpacklo_epi32(Column2, Column3),
                High01 = _mm_unpackhi_epi32(Column0, Column1), High23 = _mm_unpackhi_epi32(Column2, Column3);
  TGroupEdges G{
      {_mm_unpacklo_epi64(Low01, Low23), _mm_unpackhi_epi64(Low01, Low23), _mm_unpacklo_epi64(High01, High23)},
      {},
      {},
      _mm_sub_epi32(_mm_set1_epi32(Width - 1), _mm_set_epi32(3, 2, 1, 0))};
  const __m128i GroupStep = _mm_slli_epi32(E.DY, 2);
  for (int EdgeIndex = 0; EdgeIndex < 3; ++EdgeIndex) {
    G.Step[EdgeIndex] = Broadcast(GroupStep, EdgeIndex);
    G.Down[EdgeIndex] = Broadcast(E.DX, EdgeIndex);
  }
  return G;
}

__m128i Outside(const __m128i (&Edge)[3], __m128i Tail) {
  return _mm_or_si128(_mm_or_si128(Edge[0], Edge[1]), _mm_or_si128(Edge[2], Tail));
}

// The box's rows, every group written back whole, its uncovered pixels
// unchanged (no branch on coverage: it would often mispredict). kOneGroup:
// the box is at most one group wide.
template <bool kOneGroup>
void FillRows(const TBox& Box, TGroupEdges& G, const TPixelLanes& L) {
  const std::int32_t Width = kOneGroup ? kLanes : Box.Width;
  const __m128i Four = _mm_set1_epi32(kLanes);
  __m128i ValueRow = L.Value;
  std::uint8_t* Row = Target.Bits + std::int64_t{Box.MinY} * Target.Pitch + std::int64_t{Box.MinX} * 4;
  for (std::int32_t Y = 0; Y < Box.Height; ++Y, Row += Target.Pitch) {
    __m128i Edge[3] = {G.Row[0], G.Row[1], G.Row[2]}, Tail = G.Tail, Value = ValueRow;
    auto* Pixel = reinterpret_cast<std::uint32_t*>(Row);
    for (std::int32_t I = 0; I < Width; I += kLanes) {
      const __m128i Keep = _mm_srai_epi32(Outside(Edge, Tail), 31);
      auto* At = reinterpret_cast<__m128i*>(Pixel + I);
      _mm_storeu_si128(
          At, _mm_or_si128(_mm_and_si128(Keep, _mm_loadu_si128(At)), _mm_andnot_si128(Keep, FourPixels(Value, L))));
      for (int E = 0; E < 3; ++E) Edge[E] = _mm_sub_epi32(Edge[E], G.Step[E]);
      Tail = _mm_sub_epi32(Tail, Four);
      Value = _mm_add_epi32(Value, L.DX4);
    }
    for (int E = 0; E < 3; ++E) G.Row[E] = _mm_add_epi32(G.Row[E], G.Down[E]);
    ValueRow = _mm_add_epi32(ValueRow, L.DY);
  }
}

// FillBox<true> four pixels at a time. The groups must lie inside the clip
// rectangle and the row values must step. Whether a box covers anything is
// not asked first: the set-up is cheaper than the branch.
void FillBoxFour(const TBox& Box, const TEdgeLanes& E, const TFixedVertex& V1, const TFixedVertex& V2,
                 const TFixedVertex& V3) {
  TGroupEdges G = GroupEdges(E, Box.Width);
  const TPixelLanes Lanes = PixelLanes(V1, V2, V3, E, Box.MinX, FirstRowOffset(Box, V1.Y));
  if (Box.Width <= kLanes) FillRows<true>(Box, G, Lanes);
  else FillRows<false>(Box, G, Lanes);
}
#endif
}  // namespace

// The fill of a triangle's clipped box, whose rows step by RowsStep's test
// when StepRows; chosen per triangle.
namespace scalar {
void FillTriangle(const TBox& Box, bool StepRows, const TFixedVertex& V1, const TFixedVertex& V2,
                  const TFixedVertex& V3);
}  // namespace scalar
#if Q9_SIMD_SSE2
namespace sse2 {
void FillTriangle(const TBox& Box, bool StepRows, const TFixedVertex& V1, const TFixedVertex& V2,
                  const TFixedVertex& V3);
}  // namespace sse2
#endif

void SetTriangleTarget(std::uint32_t* Bits, std::int32_t Pitch, const TRect& Clip) {
  Target.Bits = reinterpret_cast<std::uint8_t*>(Bits);
  Target.Pitch = Pitch;
  // Rows are packed, so the pitch bounds the columns; the rows are the caller's.
  Target.Clip = TRect{std::max(Clip.Left, 0), std::max(Clip.Top, 0), std::min(Clip.Right, Pitch / 4), Clip.Bottom};
  Target.SafeClip = Target.Clip.Right <= kSafePixels && Target.Clip.Bottom <= kSafePixels;
}

TFixedVertex FixVertex(float X, float Y, std::uint32_t Color) {
  TFixedVertex V;
  V.Valid = ToFixed(X, V.X) && ToFixed(Y, V.Y);
  for (int K = 0; K < kChannels; ++K)
    V.Channel[K] = static_cast<std::int32_t>(((Color >> kChannelShift[K]) & kByteMask) << kSubBits);
  return V;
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
  for (const TFixedVertex* V : {&A[0], &A[1], &A[2], &B[0], &B[1], &B[2]})
    if (!V->Valid) return false;
  const TRect BoundsA = Bounds(A[0], A[1], A[2]), BoundsB = Bounds(B[0], B[1], B[2]);
  const TRect Box{std::max(BoundsA.Left, BoundsB.Left), std::max(BoundsA.Top, BoundsB.Top),
                  std::min(BoundsA.Right, BoundsB.Right), std::min(BoundsA.Bottom, BoundsB.Bottom)};
  if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return false;
  if (std::int64_t{Box.Right - Box.Left} * (Box.Bottom - Box.Top) > kMeetPixels) return true;
  // The filler's own edges and its test: all three values, wrapping as
  // 32-bit numbers, positive.
  const auto Edges = [&](const TFixedVertex(&V)[3], std::uint32_t(&Start)[3], std::uint32_t(&DX)[3],
                         std::uint32_t(&DY)[3]) {
    for (int E = 0; E < 3; ++E) {
      const TFixedVertex &From = V[E], &To = V[(E + 1) % 3];
      const TEdge Edge = MakeEdge(From.X, From.Y, To.X, To.Y, Box.Left, Box.Top);
      Start[E] = static_cast<std::uint32_t>(Edge.Start);
      DX[E] = static_cast<std::uint32_t>(Edge.DX);
      DY[E] = static_cast<std::uint32_t>(Edge.DY);
    }
  };
  std::uint32_t RowA[3], DxA[3], DyA[3], RowB[3], DxB[3], DyB[3];
  Edges(A, RowA, DxA, DyA);
  Edges(B, RowB, DxB, DyB);
  const auto Inside = [](const std::uint32_t(&C)[3]) {
    return static_cast<std::int32_t>(C[0]) > 0 && static_cast<std::int32_t>(C[1]) > 0 &&
           static_cast<std::int32_t>(C[2]) > 0;
  };
  for (std::int32_t Y = Box.Top; Y < Box.Bottom; ++Y) {
    std::uint32_t Ca[3] = {RowA[0], RowA[1], RowA[2]}, Cb[3] = {RowB[0], RowB[1], RowB[2]};
    for (std::int32_t X = Box.Left; X < Box.Right; ++X) {
      if (Inside(Ca) && Inside(Cb)) return true;
      for (int E = 0; E < 3; ++E) {
        Ca[E] -= DyA[E];
        Cb[E] -= DyB[E];
      }
    }
    for (int E = 0; E < 3; ++E) {
      RowA[E] += DxA[E];
      RowB[E] += DxB[E];
    }
  }
  return false;
}

// The clipped box a pixel at a time.
void scalar::FillTriangle(const TBox& Box, bool StepRows, const TFixedVertex& V1, const TFixedVertex& V2,
                          const TFixedVertex& V3) {
  const std::int32_t X1 = V1.X, Y1 = V1.Y, X2 = V2.X, Y2 = V2.Y, X3 = V3.X, Y3 = V3.Y;
  const std::int32_t MinX = Box.MinX, MinY = Box.MinY;
  const bool AllSafe = Target.SafeClip && Safe(X1) && Safe(Y1) && Safe(X2) && Safe(Y2) && Safe(X3) && Safe(Y3);
  const TEdge E[3] = {MakeEdge(X1, Y1, X2, Y2, MinX, MinY), MakeEdge(X2, Y2, X3, Y3, MinX, MinY),
                      MakeEdge(X3, Y3, X1, Y1, MinX, MinY)};
  const bool NoWrap = AllSafe || (NoWrapInBox(E[0], Box.Width, Box.Height) &&
                                  NoWrapInBox(E[1], Box.Width, Box.Height) && NoWrapInBox(E[2], Box.Width, Box.Height));
  TChannel Ch[kChannels];
  SetUpChannels(V1, V2, V3, E, MinX, Ch);
  if (NoWrap) FillBox<true>(Box, E, Ch, Y1, StepRows);
  else FillBox<false>(Box, E, Ch, Y1, StepRows);
}

#if Q9_SIMD_SSE2
// Four pixels a group where the rows step, the box's last group ends inside
// the clip and no lane can wrap; elsewhere the same as the portable fill.
void sse2::FillTriangle(const TBox& Box, bool StepRows, const TFixedVertex& V1, const TFixedVertex& V2,
                        const TFixedVertex& V3) {
  if (StepRows && Box.MinX + (Box.Width + kLanes - 1) / kLanes * kLanes <= Target.Clip.Right) {
    const TEdgeLanes Lanes = EdgeLanes(V1, V2, V3, Box.MinX, Box.MinY);
    if ((Target.SafeClip && Lanes.Near) || NoWrapInBox(Lanes, Box)) return FillBoxFour(Box, Lanes, V1, V2, V3);
  }
  scalar::FillTriangle(Box, StepRows, V1, V2, V3);
}
#endif

void DrawShadedTriangle(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3) {
  if (!Target.Bits || !V1.Valid || !V2.Valid || !V3.Valid) return;
  const TRect Extent = Bounds(V1, V2, V3);
  const std::int32_t MinX = std::max(Extent.Left, Target.Clip.Left);
  const std::int32_t MaxX = std::min(Extent.Right, Target.Clip.Right);
  const std::int32_t MinY = std::max(Extent.Top, Target.Clip.Top);
  const std::int32_t MaxY = std::min(Extent.Bottom, Target.Clip.Bottom);
  if (MaxX <= MinX || MaxY <= MinY) return;

  const TBox Box{MinX, MinY, MaxX - MinX, MaxY - MinY};
  const bool StepRows = RowsStep(Box, V1.Y);
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return sse2::FillTriangle(Box, StepRows, V1, V2, V3);
#endif
  scalar::FillTriangle(Box, StepRows, V1, V2, V3);
}
