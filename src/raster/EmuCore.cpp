#include "raster/EmuCore.h"

#include <cstddef>
#include <utility>

#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

namespace {

// ---- Members: what each of the 87 routines does -------------------------

// The value written back. S source, D destination, a the alpha weight;
// products are (x * y) >> 8 per byte, sums saturate at 255, and terms
// weighted by a or 255 - a carry 0 in the alpha byte.
enum class TWrite : std::uint8_t {
  Copy,         // S
  Add,          // S + D
  Keep,         // D
  MulInvAlpha,  // D(1-a)
  MulSrc,       // D S
  AddWeighted,  // S a + D
  AddInvAlpha,  // S + D(1-a)
  AddMulSrc,    // S + D S
  Blend,        // S a + D(1-a)
};

// Where the weight a comes from. Lum replaces S's alpha by its luminance.
enum class TAlpha : std::uint8_t { None, Alpha, InvAlpha, Lum, InvLum };

struct TMember {
  bool Textured;
  bool Invert;
  bool Diffuse;
  TWrite Write;
  TAlpha Alpha;
};

struct TRule {
  TWrite Write;
  TAlpha Alpha;
};

using enum TWrite;
using enum TAlpha;

// The 21 rules of a textured group without dfInvert.
constexpr TRule kPlainRules[] = {
    {Copy, None},
    {Add, None},
    {Keep, None},
    {MulInvAlpha, Alpha},  // 0-3
    {MulSrc, None},
    {MulInvAlpha, InvAlpha},
    {MulInvAlpha, Lum},
    {MulInvAlpha, InvLum},  // 4-7
    {AddWeighted, Alpha},
    {AddInvAlpha, Alpha},
    {AddMulSrc, None},
    {Blend, Alpha},  // 8-11
    {AddWeighted, InvAlpha},
    {AddInvAlpha, InvAlpha},
    {Blend, InvAlpha},
    {AddWeighted, Lum},  // 12-15
    {AddInvAlpha, Lum},
    {Blend, Lum},
    {AddWeighted, InvLum},
    {AddInvAlpha, InvLum},  // 16-19
    {Blend, InvLum},        // 20
};
constexpr int kPlainCount = 21;
// With dfInvert, rules 2 ... 5 collapse into one D S; the rest shift down by 3.
constexpr int kInvertCount = 18;
constexpr int kInvertMulSrc = 2;
constexpr int kInvertShift = 3;
constexpr TRule kUntexturedRules[] = {
    {Copy, None},         {Add, None},          {Keep, None},      {MulInvAlpha, Alpha}, {MulSrc, None},
    {AddWeighted, Alpha}, {AddInvAlpha, Alpha}, {AddMulSrc, None}, {Blend, Alpha},
};
constexpr int kUntexturedCount = 9;
constexpr int kGroupInvert = kPlainCount;
constexpr int kGroupDiffuse = kGroupInvert + kInvertCount;
constexpr int kGroupDiffuseInvert = kGroupDiffuse + kPlainCount;
constexpr int kGroupUntextured = kGroupDiffuseInvert + kInvertCount;
static_assert(kGroupUntextured + kUntexturedCount == kSpanMembers);

constexpr TRule InvertRule(int I) {
  if (I < kInvertMulSrc) return kPlainRules[I];
  if (I == kInvertMulSrc) return {MulSrc, None};
  return kPlainRules[I + kInvertShift];
}

constexpr std::array<TMember, kSpanMembers> kMembers = [] {
  std::array<TMember, kSpanMembers> m{};
  for (int i = 0; i < kPlainCount; ++i) {
    m[i] = {true, false, false, kPlainRules[i].Write, kPlainRules[i].Alpha};
    m[kGroupDiffuse + i] = {true, false, true, kPlainRules[i].Write, kPlainRules[i].Alpha};
  }
  for (int i = 0; i < kInvertCount; ++i) {
    const TRule r = InvertRule(i);
    m[kGroupInvert + i] = {true, true, false, r.Write, r.Alpha};
    m[kGroupDiffuseInvert + i] = {true, true, true, r.Write, r.Alpha};
  }
  for (int i = 0; i < kUntexturedCount; ++i)
    m[kGroupUntextured + i] = {false, false, false, kUntexturedRules[i].Write, kUntexturedRules[i].Alpha};
  return m;
}();

// ---- Selection: flags to member index -----------------------------------

constexpr bool Has(unsigned F, unsigned Bit) { return (F & Bit) != 0; }

// Index into kPlainRules for a textured span without dfInvert.
constexpr int PlainRule(unsigned F) {
  const int alphaKind = (Has(F, dfInvertAlpha) ? 1 : 0) + (Has(F, dfLumAlpha) ? 2 : 0);
  if (Has(F, dfCopy)) return 0;
  if (!Has(F, dfAdd)) {
    if (alphaKind == 0 && !Has(F, dfInvSrcAlpha)) return Has(F, dfSrcColor) ? 4 : 2;
    constexpr int kWeighted[] = {3, 5, 6, 7};
    return kWeighted[alphaKind];
  }
  if (Has(F, dfSrcAlpha)) {
    constexpr int kSrcAlpha[] = {8, 12, 15, 18};
    constexpr int kBlend[] = {11, 14, 17, 20};
    return Has(F, dfInvSrcAlpha) ? kBlend[alphaKind] : kSrcAlpha[alphaKind];
  }
  if (alphaKind == 0 && !Has(F, dfInvSrcAlpha)) return Has(F, dfSrcColor) ? 10 : 1;
  constexpr int kInvAlpha[] = {9, 13, 16, 19};
  return kInvAlpha[alphaKind];
}

// Index into the 18 members of an inverted group.
constexpr int InvertRuleOf(unsigned F) {
  if (!Has(F, dfCopy) && !Has(F, dfAdd) && !Has(F, dfLumAlpha)) return kInvertMulSrc;
  const int plain = PlainRule(F);
  return plain < kInvertMulSrc ? plain : plain - kInvertShift;
}

constexpr int UntexturedRule(unsigned F) {
  if (Has(F, dfCopy)) return 0;
  if (!Has(F, dfAdd)) return Has(F, dfInvSrcAlpha) ? 3 : Has(F, dfSrcColor) ? 4 : 2;
  if (Has(F, dfSrcAlpha)) return Has(F, dfInvSrcAlpha) ? 8 : 5;
  return Has(F, dfInvSrcAlpha) ? 6 : Has(F, dfSrcColor) ? 7 : 1;
}

constexpr int MemberOf(unsigned F) {
  if (Has(F, dfNoTexture)) return kGroupUntextured + UntexturedRule(F);
  if (Has(F, dfDiffuse)) return Has(F, dfInvert) ? kGroupDiffuseInvert + InvertRuleOf(F) : kGroupDiffuse + PlainRule(F);
  return Has(F, dfInvert) ? kGroupInvert + InvertRuleOf(F) : PlainRule(F);
}

// Only bits 0 ... 7, 9 and 10 select; they pack into 10 bits.
constexpr unsigned kLowFlagBits = 0xFF;
constexpr unsigned kHighFlagBits = dfNoTexture | dfLumAlpha;
constexpr int kSelectorEntries = 1 << 10;
constexpr unsigned SelectorIndex(unsigned F) { return (F & kLowFlagBits) | ((F & kHighFlagBits) >> 1); }

constexpr std::array<std::uint8_t, kSelectorEntries> kSelector = [] {
  std::array<std::uint8_t, kSelectorEntries> t{};
  for (unsigned i = 0; i < kSelectorEntries; ++i) {
    const unsigned flags = (i & kLowFlagBits) | ((i << 1) & kHighFlagBits);
    t[SelectorIndex(flags)] = static_cast<std::uint8_t>(MemberOf(flags));
  }
  return t;
}();

// ---- What both paths share ---------------------------------------------

constexpr int kFixShift = 16;
constexpr int kLaneShift = 8;       // a product of two bytes back to a byte
constexpr int kLumShift = 4;        // luminance weights are sixteenths
constexpr int kInterpOne = 0xFF00;  // the colour position runs 0 ... 0xFF00
constexpr int kRound = 128;

struct TRowTexels {
  const std::uint32_t* Row;
  std::uint32_t U;
  std::uint32_t DU;
  std::uint32_t Next() {
    const std::uint32_t t = Row[U >> kFixShift];
    U += DU;
    return t;
  }
};

struct TMapTexels {
  const std::uint8_t* Bits;
  std::uint32_t U, V;
  std::uint32_t DU, DV;
  std::ptrdiff_t Pitch;
  std::uint32_t Next() {
    const auto* p =
        Bits + static_cast<std::ptrdiff_t>(V >> kFixShift) * Pitch + static_cast<std::ptrdiff_t>(U >> kFixShift) * 4;
    U += DU;
    V += DV;
    return *reinterpret_cast<const std::uint32_t*>(p);
  }
};

#if Q9_SIMD_SSE2
namespace sse2 {

// ---- Per-pixel work: two pixels at a time, bytes in 16-bit lanes --------
//
// A lane holds a byte either low (b) or high (b << 8, "hi"). pmulhuw of a hi
// value and a low one gives (x * y) >> 8 in one step; unpacking bytes into
// the high halves gives the hi form for free.

constexpr int kBroadcastAlpha = 0xFF;  // lane 3 into lanes 0 ... 3
constexpr int kSwapLanePairs = 0xB1;   // lanes (1, 0, 3, 2)
constexpr int kSwapLaneHalves = 0x4E;  // lanes (2, 3, 0, 1)

inline __m128i MulHi(__m128i XHi, __m128i Y) { return _mm_mulhi_epu16(XHi, Y); }
inline __m128i ColorMask() { return _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1); }
inline __m128i AlphaMask() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
inline __m128i Full() { return _mm_set1_epi16(255); }
inline __m128i FullHi() { return _mm_set1_epi16(static_cast<short>(0xFF00)); }

inline __m128i BroadcastAlpha(__m128i X) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(X, kBroadcastAlpha), kBroadcastAlpha);
}

// L = (3 blue >> 4) + (8 green >> 4) + (5 red >> 4) in every lane of its pixel.
inline __m128i Luminance(__m128i S) {
  const __m128i p = _mm_srli_epi16(_mm_mullo_epi16(S, _mm_set_epi16(0, 5, 8, 3, 0, 5, 8, 3)), kLumShift);
  const __m128i pairs = _mm_add_epi16(p, _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, kSwapLanePairs), kSwapLanePairs));
  return _mm_add_epi16(pairs, _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, kSwapLaneHalves), kSwapLaneHalves));
}

// TexelsHi texels and DestHi destination in hi form, G the interpolated
// colours; returns the new destination, low form. Unused forms and terms
// compile away.
template <TMember M>
inline __m128i Shade(__m128i TexelsHi, __m128i G, __m128i DestHi) {
  __m128i s, sHi;
  if constexpr (M.Textured) {
    sHi = M.Invert ? _mm_xor_si128(TexelsHi, FullHi()) : TexelsHi;
    if constexpr (M.Diffuse) {
      s = MulHi(sHi, G);
      sHi = _mm_slli_epi16(s, kLaneShift);
    } else {
      s = _mm_srli_epi16(sHi, kLaneShift);
    }
  } else {
    s = G;
    sHi = _mm_slli_epi16(G, kLaneShift);
  }
  if constexpr (M.Write == Copy) return s;

  __m128i a;
  if constexpr (M.Alpha == Lum || M.Alpha == InvLum) {
    a = Luminance(s);
    s = _mm_or_si128(_mm_and_si128(s, ColorMask()), _mm_and_si128(a, AlphaMask()));
  } else {
    a = BroadcastAlpha(s);
  }
  if constexpr (M.Alpha == InvAlpha || M.Alpha == InvLum) a = _mm_xor_si128(a, Full());
  const __m128i d = _mm_srli_epi16(DestHi, kLaneShift);
  const __m128i sa = MulHi(sHi, a);
  const __m128i dInv = MulHi(DestHi, _mm_xor_si128(a, Full()));
  const __m128i mask = ColorMask();

  // Lanes hold at most 510 here; packing saturates them to 255. Weighted
  // terms lose their alpha lane to the mask.
  if constexpr (M.Write == Add) return _mm_add_epi16(s, d);
  if constexpr (M.Write == MulInvAlpha) return _mm_and_si128(dInv, mask);
  if constexpr (M.Write == MulSrc) return MulHi(DestHi, s);
  if constexpr (M.Write == AddWeighted) return _mm_add_epi16(_mm_and_si128(sa, mask), d);
  if constexpr (M.Write == AddInvAlpha) return _mm_add_epi16(s, _mm_and_si128(dInv, mask));
  if constexpr (M.Write == AddMulSrc) return _mm_add_epi16(s, MulHi(DestHi, s));
  if constexpr (M.Write == Blend) return _mm_and_si128(_mm_add_epi16(sa, dInv), mask);
  return d;
}

// The colour of pixel k sits at t = ((k + 1) * Step mod 65536) >> 8 between
// ColorLeft and ColorRight, Step = 0xFF00 div Count: per byte
// (L * 256 + (R - L) * t + 128) >> 8, which stays within 0 ... 65408, so the
// lanes' wrapping arithmetic gives it exactly.
class TColorRamp {
public:
  TColorRamp(std::uint32_t Left, std::uint32_t Right, int Count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i l = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Left)), zero);
    const __m128i r = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Right)), zero);
    FBase = _mm_add_epi16(_mm_slli_epi16(l, kLaneShift), _mm_set1_epi16(kRound));
    FDiff = _mm_sub_epi16(r, l);
    const auto step = static_cast<short>(kInterpOne / Count);
    const auto step2 = static_cast<short>(2 * step);
    FPos = _mm_set_epi16(step2, step2, step2, step2, step, step, step, step);
    FStep2 = _mm_set1_epi16(step2);
  }
  // The colours of the next two pixels.
  __m128i Next() {
    const __m128i t = _mm_srli_epi16(FPos, kLaneShift);
    FPos = _mm_add_epi16(FPos, FStep2);
    return _mm_srli_epi16(_mm_add_epi16(FBase, _mm_mullo_epi16(FDiff, t)), kLaneShift);
  }

private:
  __m128i FBase, FDiff, FPos, FStep2;
};

inline __m128i WidenHi(__m128i Packed) { return _mm_unpacklo_epi8(_mm_setzero_si128(), Packed); }
inline __m128i Word(std::uint32_t W) { return _mm_cvtsi32_si128(static_cast<int>(W)); }

inline __m128i TexelPair(std::uint32_t T0, std::uint32_t T1) { return _mm_unpacklo_epi32(Word(T0), Word(T1)); }

// kFlat: both ends of the colour ramp are equal, so G is that colour. Four
// pixels a step (one load, one pack, one store), then a pair, then one.
template <TMember M, bool kFlat, class TTexels>
void SpanPixels(std::uint32_t* Dest, TTexels Texels, int Count, std::uint32_t ColorLeft, std::uint32_t ColorRight) {
  constexpr bool kRamp = !M.Textured || M.Diffuse;
  const __m128i zero = _mm_setzero_si128();
  [[maybe_unused]] TColorRamp ramp(ColorLeft, ColorRight, Count);
  const __m128i flat = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(ColorLeft)), zero);
  __m128i t0 = zero, t1 = zero, g0 = flat, g1 = flat;
  auto* dest = reinterpret_cast<__m128i*>(Dest);
  int k = 0;
  for (; k + 4 <= Count; k += 4, ++dest) {
    if constexpr (M.Textured) {
      const std::uint32_t a = Texels.Next(), b = Texels.Next(), c = Texels.Next(), d = Texels.Next();
      t0 = WidenHi(TexelPair(a, b));
      t1 = WidenHi(TexelPair(c, d));
    }
    if constexpr (kRamp && !kFlat) {
      g0 = ramp.Next();
      g1 = ramp.Next();
    }
    const __m128i d = _mm_loadu_si128(dest);
    const __m128i r0 = Shade<M>(t0, g0, _mm_unpacklo_epi8(zero, d));
    const __m128i r1 = Shade<M>(t1, g1, _mm_unpackhi_epi8(zero, d));
    _mm_storeu_si128(dest, _mm_packus_epi16(r0, r1));
  }
  if (k + 2 <= Count) {
    if constexpr (M.Textured) {
      const std::uint32_t a = Texels.Next(), b = Texels.Next();
      t0 = WidenHi(TexelPair(a, b));
    }
    if constexpr (kRamp && !kFlat) g0 = ramp.Next();
    const __m128i d = WidenHi(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Dest + k)));
    const __m128i r = Shade<M>(t0, g0, d);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Dest + k), _mm_packus_epi16(r, r));
    k += 2;
  }
  if (k < Count) {
    if constexpr (M.Textured) t0 = WidenHi(Word(Texels.Next()));
    if constexpr (kRamp && !kFlat) g0 = ramp.Next();
    const __m128i r = Shade<M>(t0, g0, WidenHi(Word(Dest[k])));
    Dest[k] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
  }
}

}  // namespace sse2
#endif

namespace scalar {

// ---- Per-pixel work, one pixel and one byte at a time -------------------
//
// The same arithmetic as the lanes above, written out: products (x * y) >> 8,
// sums held at 255 when stored.

constexpr int kChannels = 4;
constexpr int kAlpha = 3;
constexpr std::uint32_t kByte = 0xFF;
constexpr std::uint32_t kLaneMask = 0xFFFF;
constexpr std::uint32_t kLumWeights[kChannels] = {3, 8, 5, 0};  // blue, green, red, alpha

struct TBytes {
  std::uint32_t B[kChannels];
};

inline TBytes Unpack(std::uint32_t W) { return TBytes{{W & kByte, (W >> 8) & kByte, (W >> 16) & kByte, W >> 24}}; }

inline std::uint32_t Pack(const TBytes& X) {
  std::uint32_t w = 0;
  for (int c = 0; c < kChannels; ++c) w |= (X.B[c] > kByte ? kByte : X.B[c]) << (8 * c);
  return w;
}

inline std::uint32_t Mul(std::uint32_t X, std::uint32_t Y) { return (X * Y) >> kLaneShift; }

// Texel T, interpolated colour G and destination D; returns the new
// destination, as Shade in the lanes does for each of its pixels.
template <TMember M>
std::uint32_t Shade(std::uint32_t T, const TBytes& G, std::uint32_t D) {
  TBytes s = G;
  if constexpr (M.Textured) {
    s = Unpack(T);
    for (int c = 0; c < kChannels; ++c) {
      if constexpr (M.Invert) s.B[c] ^= kByte;
      if constexpr (M.Diffuse) s.B[c] = Mul(s.B[c], G.B[c]);
    }
  }
  if constexpr (M.Write == Copy) return Pack(s);

  std::uint32_t a = s.B[kAlpha];
  if constexpr (M.Alpha == Lum || M.Alpha == InvLum) {
    a = 0;
    for (int c = 0; c < kChannels; ++c) a += (s.B[c] * kLumWeights[c]) >> kLumShift;
    s.B[kAlpha] = a;
  }
  if constexpr (M.Alpha == InvAlpha || M.Alpha == InvLum) a ^= kByte;
  const TBytes d = Unpack(D);
  TBytes out{};
  for (int c = 0; c < kChannels; ++c) {
    const bool colour = c != kAlpha;
    // Weighted terms carry 0 in the alpha byte.
    const std::uint32_t sa = colour ? Mul(s.B[c], a) : 0, dInv = colour ? Mul(d.B[c], a ^ kByte) : 0;
    if constexpr (M.Write == Add) out.B[c] = s.B[c] + d.B[c];
    if constexpr (M.Write == MulInvAlpha) out.B[c] = dInv;
    if constexpr (M.Write == MulSrc) out.B[c] = Mul(d.B[c], s.B[c]);
    if constexpr (M.Write == AddWeighted) out.B[c] = sa + d.B[c];
    if constexpr (M.Write == AddInvAlpha) out.B[c] = s.B[c] + dInv;
    if constexpr (M.Write == AddMulSrc) out.B[c] = s.B[c] + Mul(d.B[c], s.B[c]);
    if constexpr (M.Write == Blend) out.B[c] = sa + dInv;
  }
  return Pack(out);
}

// Pixel k's colour: t = ((k + 1) * Step mod 65536) >> 8 of the way from
// ColorLeft to ColorRight, per byte ((L << 8) + 128 + (R - L) t) mod 65536
// >> 8, the lanes' wrapping arithmetic.
template <TMember M, bool kFlat, class TTexels>
void SpanPixels(std::uint32_t* Dest, TTexels Texels, int Count, std::uint32_t ColorLeft, std::uint32_t ColorRight) {
  constexpr bool kRamp = !M.Textured || M.Diffuse;
  const TBytes l = Unpack(ColorLeft), r = Unpack(ColorRight);
  const auto step = static_cast<std::uint32_t>(kInterpOne / Count);
  TBytes g = l;
  for (int k = 0; k < Count; ++k) {
    std::uint32_t t = 0;
    if constexpr (M.Textured) t = Texels.Next();
    if constexpr (kRamp && !kFlat) {
      const std::uint32_t pos = ((static_cast<std::uint32_t>(k) + 1) * step & kLaneMask) >> kLaneShift;
      for (int c = 0; c < kChannels; ++c)
        g.B[c] = (((l.B[c] << kLaneShift) + kRound + (r.B[c] - l.B[c]) * pos) & kLaneMask) >> kLaneShift;
    }
    Dest[k] = Shade<M>(t, g, Dest[k]);
  }
}

}  // namespace scalar

enum class TPath { Scalar, Sse2 };

template <TPath P, TMember M, bool kFlat, class TTexels>
void PathPixels(std::uint32_t* Dest, TTexels Texels, int Count, std::uint32_t ColorLeft, std::uint32_t ColorRight) {
#if Q9_SIMD_SSE2
  if constexpr (P == TPath::Sse2) return sse2::SpanPixels<M, kFlat>(Dest, Texels, Count, ColorLeft, ColorRight);
#endif
  scalar::SpanPixels<M, kFlat>(Dest, Texels, Count, ColorLeft, ColorRight);
}

template <TPath P, TMember M, class TTexels>
void SpanLoop(std::uint32_t* Dest, TTexels Texels, int Count, std::uint32_t ColorLeft, std::uint32_t ColorRight) {
  if constexpr (M.Write == Keep) {
    return;
  } else if constexpr (!M.Textured || M.Diffuse) {
    // Equal ends are the common case (one tint per row): no ramp to step.
    if (ColorLeft == ColorRight) PathPixels<P, M, true>(Dest, Texels, Count, ColorLeft, ColorRight);
    else PathPixels<P, M, false>(Dest, Texels, Count, ColorLeft, ColorRight);
  } else {
    PathPixels<P, M, false>(Dest, Texels, Count, ColorLeft, ColorRight);
  }
}

template <TPath P, TMember M>
void RowSpan(std::uint32_t* Dest, const std::uint32_t* SrcRow, int Count, std::uint32_t U, std::int32_t DU,
             std::uint32_t ColorLeft, std::uint32_t ColorRight) {
  SpanLoop<P, M>(Dest, TRowTexels{SrcRow, U, static_cast<std::uint32_t>(DU)}, Count, ColorLeft, ColorRight);
}

template <TPath P, TMember M>
void MapSpan(std::uint32_t* Dest, const std::uint32_t* SrcBits, int Count, std::uint32_t U, std::uint32_t V,
             std::int32_t DU, std::int32_t DV, std::int32_t SrcPitch, std::uint32_t ColorLeft,
             std::uint32_t ColorRight) {
  SpanLoop<P, M>(Dest,
                 TMapTexels{reinterpret_cast<const std::uint8_t*>(SrcBits), U, V, static_cast<std::uint32_t>(DU),
                            static_cast<std::uint32_t>(DV), SrcPitch},
                 Count, ColorLeft, ColorRight);
}

template <TPath P>
constexpr TSpanTable MakeSpanTable() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return TSpanTable{{&RowSpan<P, kMembers[I]>...}, {&MapSpan<P, kMembers[I]>...}};
  }
  (std::make_index_sequence<kSpanMembers>{});
}

}  // namespace

constinit const TSpanTable ScalarSpans = MakeSpanTable<TPath::Scalar>();
#if Q9_SIMD_SSE2
constinit const TSpanTable SimdSpans = MakeSpanTable<TPath::Sse2>();
#endif

const TSpanTable& ActiveSpans() {
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return SimdSpans;
#endif
  return ScalarSpans;
}

TRowSpanProc SelectRowSpan(std::uint16_t Flags) { return ActiveSpans().Row[kSelector[SelectorIndex(Flags)]]; }
TMapSpanProc SelectMapSpan(std::uint16_t Flags) { return ActiveSpans().Map[kSelector[SelectorIndex(Flags)]]; }
