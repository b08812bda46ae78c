// The rounding primitives every layer shares, and the shortcut that takes a
// double form first where a written bound shows it rounds like the extended
// one (docs/PRECISION.md lists each use and its bound).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

// Extended precision: long double is the x87 80-bit format on x86-64.
using TExtended = long double;
inline TExtended Extend(float V) { return static_cast<TExtended>(V); }
// The one rounding of a stored or returned result.
inline float Round32(TExtended V) { return static_cast<float>(V); }

// Rounds to the nearest integer, ties to even; the caller keeps V finite and
// within +-2^62 and the rounding mode at its default. SSE2's conversion
// rounds by that mode without the library's save and restore of it.
namespace scalar {
inline std::int64_t RoundToInt(double V) { return static_cast<std::int64_t>(std::nearbyint(V)); }
}  // namespace scalar
#if Q9_SIMD_SSE2
namespace sse2 {
inline std::int64_t RoundToInt(double V) { return _mm_cvtsd_si64(_mm_set_sd(V)); }
}  // namespace sse2
#endif
// One instruction: chosen at build.
inline std::int64_t RoundToInt(double V) {
#if Q9_SIMD_SSE2
  return sse2::RoundToInt(V);
#else
  return scalar::RoundToInt(V);
#endif
}

// 2^(p-1), p the precision of T: from there up the spacing of T is 1 or more.
template <class T>
constexpr T kUnitSpacing = [] {
  T Power = 1;
  for (int Bit = 1; Bit < std::numeric_limits<T>::digits; ++Bit) Power *= 2;
  return Power;
}();

// Ties to even for 0 <= V < kUnitSpacing<T>: V plus that power lies where the
// spacing is 1, so adding and taking it away rounds in just that way.
// Usable in constant expressions.
template <class T>
constexpr T RoundEvenSmall(T V) {
  const T Shifted = V + kUnitSpacing<T>;
  return Shifted - kUnitSpacing<T>;
}

// Ties to even (the default rounding mode); the library's call, which saves
// and restores the rounding state, takes what RoundEvenSmall cannot.
template <class T>
T RoundEven(T V) {
  if (V > 0 && V < kUnitSpacing<T>) return RoundEvenSmall(V);
  return std::nearbyint(V);
}

// RoundsLikeExact's limits. A double keeps 29 fraction bits below a float's,
// all of them in its low 32-bit half; the halfway point between two floats
// has just the top one of them set.
namespace rounds_like_exact {
constexpr int kDropBits = 52 - 23;
constexpr std::uint32_t kDropMask = (std::uint32_t{1} << kDropBits) - 1;
constexpr std::uint32_t kHalfway = std::uint32_t{1} << (kDropBits - 1);
constexpr std::uint32_t kNear = 16;  // double ulps
// Dropped bits within kNear of halfway are those that lie kNearStart ..
// kNearStart + kNearWidth; below, the 32-bit difference wraps above that.
constexpr std::uint32_t kNearStart = kHalfway - kNear, kNearWidth = 2 * kNear;
constexpr double kFloatMin = 0x1p-126, kFloatMax = 0x1.fffffep127;
}  // namespace rounds_like_exact

// Whether a double that lies within a few of its own ulps of an exact value
// rounds to the same float as that value does: it must not lie near a point
// halfway between two floats, and must be in the normal float range.
inline bool RoundsLikeExact(double V) {
  using namespace rounds_like_exact;
  const double Magnitude = std::fabs(V);
  if (!(Magnitude >= kFloatMin && Magnitude <= kFloatMax)) return false;
  std::uint64_t Bits = 0;  // memcpy, not std::bit_cast: emscripten 3.1.6's library lacks it
  std::memcpy(&Bits, &V, sizeof Bits);
  return (static_cast<std::uint32_t>(Bits) & kDropMask) - kNearStart > kNearWidth;
}

#if Q9_SIMD_SSE2
// RoundsLikeExact of both lanes, all ones where it holds.
inline __m128d RoundsLikeExact2(__m128d V) {
  using namespace rounds_like_exact;
  const __m128d Magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), V);
  const __m128d Normal =
      _mm_and_pd(_mm_cmpge_pd(Magnitude, _mm_set1_pd(kFloatMin)), _mm_cmple_pd(Magnitude, _mm_set1_pd(kFloatMax)));
  const __m128i Offset =
      _mm_sub_epi32(_mm_and_si128(_mm_castpd_si128(V), _mm_set1_epi64x(kDropMask)), _mm_set1_epi64x(kNearStart));
  // Unsigned compare of the low halves as signed ones with the sign bits flipped.
  const __m128i Sign = _mm_set1_epi32(INT32_MIN);
  const __m128i Far =
      _mm_cmpgt_epi32(_mm_xor_si128(Offset, Sign), _mm_xor_si128(_mm_set1_epi32(static_cast<int>(kNearWidth)), Sign));
  return _mm_and_pd(Normal, _mm_castsi128_pd(_mm_shuffle_epi32(Far, _MM_SHUFFLE(2, 2, 0, 0))));
}

// The rounding error of Sum = A + B in both lanes, exactly.
inline __m128d SumError2(__m128d A, __m128d B, __m128d Sum) {
  const __m128d VirtualB = _mm_sub_pd(Sum, A);
  return _mm_add_pd(_mm_sub_pd(A, _mm_sub_pd(Sum, VirtualB)), _mm_sub_pd(B, VirtualB));
}
#endif

// The rounding error of Sum = A + B, exactly (Knuth's two-sum).
inline double SumError(double A, double B, double Sum) {
  const double VirtualB = Sum - A;
  return (A - (Sum - VirtualB)) + (B - VirtualB);
}

// Fast, a double within a few of its ulps of the exact value, rounded to a
// float where that rounds as the exact value does: when the caller's bound
// holds (WithinBound) and RoundsLikeExact agrees, or when Fast is exactly
// the exact value (Exactly: a zero, say). Otherwise Exact(), the extended
// form, rounded.
template <class TExact>
float DoubleFirst(double Fast, TExact Exact, bool WithinBound = true, bool Exactly = false) {
  if ((WithinBound && RoundsLikeExact(Fast)) || Exactly) return static_cast<float>(Fast);
  return Round32(Exact());
}
