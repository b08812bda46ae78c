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
  std::array<TMember, kSpanMembers> M{};
  for (int I = 0; I < kPlainCount; ++I) {
    M[I] = {true, false, false, kPlainRules[I].Write, kPlainRules[I].Alpha};
    M[kGroupDiffuse + I] = {true, false, true, kPlainRules[I].Write, kPlainRules[I].Alpha};
  }
  for (int I = 0; I < kInvertCount; ++I) {
    const TRule R = InvertRule(I);
    M[kGroupInvert + I] = {true, true, false, R.Write, R.Alpha};
    M[kGroupDiffuseInvert + I] = {true, true, true, R.Write, R.Alpha};
  }
  for (int I = 0; I < kUntexturedCount; ++I)
    M[kGroupUntextured + I] = {false, false, false, kUntexturedRules[I].Write, kUntexturedRules[I].Alpha};
  return M;
}();

// ---- Selection: flags to member index -----------------------------------

constexpr bool Has(unsigned F, unsigned Bit) { return (F & Bit) != 0; }

// Index into kPlainRules for a textured span without dfInvert.
constexpr int PlainRule(unsigned F) {
  const int AlphaKind = (Has(F, dfInvertAlpha) ? 1 : 0) + (Has(F, dfLumAlpha) ? 2 : 0);
  if (Has(F, dfCopy)) return 0;
  if (!Has(F, dfAdd)) {
    if (AlphaKind == 0 && !Has(F, dfInvSrcAlpha)) return Has(F, dfSrcColor) ? 4 : 2;
    constexpr int kWeighted[] = {3, 5, 6, 7};
    return kWeighted[AlphaKind];
  }
  if (Has(F, dfSrcAlpha)) {
    constexpr int kSrcAlpha[] = {8, 12, 15, 18};
    constexpr int kBlend[] = {11, 14, 17, 20};
    return Has(F, dfInvSrcAlpha) ? kBlend[AlphaKind] : kSrcAlpha[AlphaKind];
  }
  if (AlphaKind == 0 && !Has(F, dfInvSrcAlpha)) return Has(F, dfSrcColor) ? 10 : 1;
  constexpr int kInvAlpha[] = {9, 13, 16, 19};
  return kInvAlpha[AlphaKind];
}

// Index into the 18 members of an inverted group.
constexpr int InvertRuleOf(unsigned F) {
  if (!Has(F, dfCopy) && !Has(F, dfAdd) && !Has(F, dfLumAlpha)) return kInvertMulSrc;
  const int Plain = PlainRule(F);
  return Plain < kInvertMulSrc ? Plain : Plain - kInvertShift;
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
  std::array<std::uint8_t, kSelectorEntries> T{};
  for (unsigned I = 0; I < kSelectorEntries; ++I) {
    const unsigned Flags = (I & kLowFlagBits) | ((I << 1) & kHighFlagBits);
    T[SelectorIndex(Flags)] = static_cast<std::uint8_t>(MemberOf(Flags));
  }
  return T;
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
    const std::uint32_t T = Row[U >> kFixShift];
    U += DU;
    return T;
  }
};

struct TMapTexels {
  const std::uint8_t* Bits;
  std::uint32_t U, V;
  std::uint32_t DU, DV;
  std::ptrdiff_t Pitch;
  std::uint32_t Next() {
    const auto* P =
        Bits + static_cast<std::ptrdiff_t>(V >> kFixShift) * Pitch + static_cast<std::ptrdiff_t>(U >> kFixShift) * 4;
    U += DU;
    V += DV;
    return *reinterpret_cast<const std::uint32_t*>(P);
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
  const __m128i P = _mm_srli_epi16(_mm_mullo_epi16(S, _mm_set_epi16(0, 5, 8, 3, 0, 5, 8, 3)), kLumShift);
  const __m128i Pairs = _mm_add_epi16(P, _mm_shufflehi_epi16(_mm_shufflelo_epi16(P, kSwapLanePairs), kSwapLanePairs));
  return _mm_add_epi16(Pairs, _mm_shufflehi_epi16(_mm_shufflelo_epi16(Pairs, kSwapLaneHalves), kSwapLaneHalves));
}

// TexelsHi texels and DestHi destination in hi form, G the interpolated
// colours; returns the new destination, low form. Unused forms and terms
// compile away.
template <TMember M>
inline __m128i Shade(__m128i TexelsHi, __m128i G, __m128i DestHi) {
  __m128i S, SHi;
  if constexpr (M.Textured) {
    SHi = M.Invert ? _mm_xor_si128(TexelsHi, FullHi()) : TexelsHi;
    if constexpr (M.Diffuse) {
      S = MulHi(SHi, G);
      SHi = _mm_slli_epi16(S, kLaneShift);
    } else {
      S = _mm_srli_epi16(SHi, kLaneShift);
    }
  } else {
    S = G;
    SHi = _mm_slli_epi16(G, kLaneShift);
  }
  if constexpr (M.Write == Copy) return S;

  __m128i A;
  if constexpr (M.Alpha == Lum || M.Alpha == InvLum) {
    A = Luminance(S);
    S = _mm_or_si128(_mm_and_si128(S, ColorMask()), _mm_and_si128(A, AlphaMask()));
  } else {
    A = BroadcastAlpha(S);
  }
  if constexpr (M.Alpha == InvAlpha || M.Alpha == InvLum) A = _mm_xor_si128(A, Full());
  const __m128i D = _mm_srli_epi16(DestHi, kLaneShift);
  const __m128i Sa = MulHi(SHi, A);
  const __m128i DInv = MulHi(DestHi, _mm_xor_si128(A, Full()));
  const __m128i Mask = ColorMask();

  // Lanes hold at most 510 here; packing saturates them to 255. Weighted
  // terms lose their alpha lane to the mask.
  if constexpr (M.Write == Add) return _mm_add_epi16(S, D);
  if constexpr (M.Write == MulInvAlpha) return _mm_and_si128(DInv, Mask);
  if constexpr (M.Write == MulSrc) return MulHi(DestHi, S);
  if constexpr (M.Write == AddWeighted) return _mm_add_epi16(_mm_and_si128(Sa, Mask), D);
  if constexpr (M.Write == AddInvAlpha) return _mm_add_epi16(S, _mm_and_si128(DInv, Mask));
  if constexpr (M.Write == AddMulSrc) return _mm_add_epi16(S, MulHi(DestHi, S));
  if constexpr (M.Write == Blend) return _mm_and_si128(_mm_add_epi16(Sa, DInv), Mask);
  return D;
}

// The colour of pixel k sits at t = ((k + 1) * Step mod 65536) >> 8 between
// ColorLeft and ColorRight, Step = 0xFF00 div Count: per byte
// (L * 256 + (R - L) * t + 128) >> 8, which stays within 0 ... 65408, so the
// lanes' wrapping arithmetic gives it exactly.
class TColorRamp {
public:
  TColorRamp(std::uint32_t Left, std::uint32_t Right, int Count) {
    const __m128i Zero = _mm_setzero_si128();
    const __m128i L = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Left)), Zero);
    const __m128i R = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Right)), Zero);
    FBase = _mm_add_epi16(_mm_slli_epi16(L, kLaneShift), _mm_set1_epi16(kRound));
    FDiff = _mm_sub_epi16(R, L);
    const auto Step = static_cast<short>(kInterpOne / Count);
    const auto Step2 = static_cast<short>(2 * Step);
    FPos = _mm_set_epi16(Step2, Step2, Step2, Step2, Step, Step, Step, Step);
    FStep2 = _mm_set1_epi16(Step2);
  }
  // The colours of the next two pixels.
  __m128i Next() {
    const __m128i T = _mm_srli_epi16(FPos, kLaneShift);
    FPos = _mm_add_epi16(FPos, FStep2);
    return _mm_srli_epi16(_mm_add_epi16(FBase, _mm_mullo_epi16(FDiff, T)), kLaneShift);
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
  const __m128i Zero = _mm_setzero_si128();
  [[maybe_unused]] TColorRamp Ramp(ColorLeft, ColorRight, Count);
  const __m128i Flat = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(ColorLeft)), Zero);
  __m128i T0 = Zero, T1 = Zero, G0 = Flat, G1 = Flat;
  auto* DestLanes = reinterpret_cast<__m128i*>(Dest);
  int K = 0;
  for (; K + 4 <= Count; K += 4, ++DestLanes) {
    if constexpr (M.Textured) {
      const std::uint32_t A = Texels.Next(), B = Texels.Next(), C = Texels.Next(), D = Texels.Next();
      T0 = WidenHi(TexelPair(A, B));
      T1 = WidenHi(TexelPair(C, D));
    }
    if constexpr (kRamp && !kFlat) {
      G0 = Ramp.Next();
      G1 = Ramp.Next();
    }
    const __m128i D = _mm_loadu_si128(DestLanes);
    const __m128i R0 = Shade<M>(T0, G0, _mm_unpacklo_epi8(Zero, D));
    const __m128i R1 = Shade<M>(T1, G1, _mm_unpackhi_epi8(Zero, D));
    _mm_storeu_si128(DestLanes, _mm_packus_epi16(R0, R1));
  }
  if (K + 2 <= Count) {
    if constexpr (M.Textured) {
      const std::uint32_t A = Texels.Next(), B = Texels.Next();
      T0 = WidenHi(TexelPair(A, B));
    }
    if constexpr (kRamp && !kFlat) G0 = Ramp.Next();
    const __m128i D = WidenHi(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Dest + K)));
    const __m128i R = Shade<M>(T0, G0, D);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Dest + K), _mm_packus_epi16(R, R));
    K += 2;
  }
  if (K < Count) {
    if constexpr (M.Textured) T0 = WidenHi(Word(Texels.Next()));
    if constexpr (kRamp && !kFlat) G0 = Ramp.Next();
    const __m128i R = Shade<M>(T0, G0, WidenHi(Word(Dest[K])));
    Dest[K] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(R, R)));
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
  std::uint32_t W = 0;
  for (int C = 0; C < kChannels; ++C) W |= (X.B[C] > kByte ? kByte : X.B[C]) << (8 * C);
  return W;
}

inline std::uint32_t Mul(std::uint32_t X, std::uint32_t Y) { return (X * Y) >> kLaneShift; }

// Texel T, interpolated colour G and destination D; returns the new
// destination, as Shade in the lanes does for each of its pixels.
template <TMember M>
std::uint32_t Shade(std::uint32_t T, const TBytes& G, std::uint32_t D) {
  TBytes S = G;
  if constexpr (M.Textured) {
    S = Unpack(T);
    for (int C = 0; C < kChannels; ++C) {
      if constexpr (M.Invert) S.B[C] ^= kByte;
      if constexpr (M.Diffuse) S.B[C] = Mul(S.B[C], G.B[C]);
    }
  }
  if constexpr (M.Write == Copy) return Pack(S);

  std::uint32_t A = S.B[kAlpha];
  if constexpr (M.Alpha == Lum || M.Alpha == InvLum) {
    A = 0;
    for (int C = 0; C < kChannels; ++C) A += (S.B[C] * kLumWeights[C]) >> kLumShift;
    S.B[kAlpha] = A;
  }
  if constexpr (M.Alpha == InvAlpha || M.Alpha == InvLum) A ^= kByte;
  const TBytes DestBytes = Unpack(D);
  TBytes Out{};
  for (int C = 0; C < kChannels; ++C) {
    const bool Colour = C != kAlpha;
    // Weighted terms carry 0 in the alpha byte.
    const std::uint32_t Sa = Colour ? Mul(S.B[C], A) : 0, DInv = Colour ? Mul(DestBytes.B[C], A ^ kByte) : 0;
    if constexpr (M.Write == Add) Out.B[C] = S.B[C] + DestBytes.B[C];
    if constexpr (M.Write == MulInvAlpha) Out.B[C] = DInv;
    if constexpr (M.Write == MulSrc) Out.B[C] = Mul(DestBytes.B[C], S.B[C]);
    if constexpr (M.Write == AddWeighted) Out.B[C] = Sa + DestBytes.B[C];
    if constexpr (M.Write == AddInvAlpha) Out.B[C] = S.B[C] + DInv;
    if constexpr (M.Write == AddMulSrc) Out.B[C] = S.B[C] + Mul(DestBytes.B[C], S.B[C]);
    if constexpr (M.Write == Blend) Out.B[C] = Sa + DInv;
  }
  return Pack(Out);
}

// Pixel k's colour: t = ((k + 1) * Step mod 65536) >> 8 of the way from
// ColorLeft to ColorRight, per byte ((L << 8) + 128 + (R - L) t) mod 65536
// >> 8, the lanes' wrapping arithmetic.
template <TMember M, bool kFlat, class TTexels>
void SpanPixels(std::uint32_t* Dest, TTexels Texels, int Count, std::uint32_t ColorLeft, std::uint32_t ColorRight) {
  constexpr bool kRamp = !M.Textured || M.Diffuse;
  const TBytes L = Unpack(ColorLeft), R = Unpack(ColorRight);
  const auto Step = static_cast<std::uint32_t>(kInterpOne / Count);
  TBytes G = L;
  for (int K = 0; K < Count; ++K) {
    std::uint32_t T = 0;
    if constexpr (M.Textured) T = Texels.Next();
    if constexpr (kRamp && !kFlat) {
      const std::uint32_t Pos = ((static_cast<std::uint32_t>(K) + 1) * Step & kLaneMask) >> kLaneShift;
      for (int C = 0; C < kChannels; ++C)
        G.B[C] = (((L.B[C] << kLaneShift) + kRound + (R.B[C] - L.B[C]) * Pos) & kLaneMask) >> kLaneShift;
    }
    Dest[K] = Shade<M>(T, G, Dest[K]);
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
