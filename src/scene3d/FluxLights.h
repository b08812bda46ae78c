// Coloured point lights with a finite range and per-vertex shading. Colours
// are stored pixels (0xAARRGGBB); the colour operations treat all four bytes
// alike, products shifted right by 8, sums saturated at 255.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/CpuFeatures.h"
#include "scene3d/Vectors4.h"

struct TFluxLight {
  TVector4 Position;                 // world space; W unused
  double Ambient = 0.0;              // added to the diffuse factor before it is capped at 1
  float Range = 0.0f;                // nothing at this distance or beyond; the outer half fades
  std::uint32_t Color = 0;           // multiplied by the vertex colour
  std::uint32_t HighlightColor = 0;  // added as it is
};

// The intensities one light adds with (only the low byte counts).
struct TLightIntensity {
  std::int32_t Diffuse = 0, Highlight = 0;
  friend bool operator==(const TLightIntensity&, const TLightIntensity&) = default;
};

// The exact intensities for an angle in radians (0 .. pi) between the normal
// and the direction to the light, at distance Dist (inside Range).
TLightIntensity LightIntensities(float Angle, float Dist, float Range, double Ambient);

// Within half its range a light's intensities depend on the angle alone, so
// they are step functions of the clamped cosine (Vec4CosineOf): the cosines
// where a step falls, found once per ambient value from LightIntensities.
// Lookup goes straight to a bucket of the cosine and compares the few breaks
// there, instead of an arccos and the divisions after it.
class TCosineSteps {
public:
  // False (and unusable) for an ambient value whose steps are not monotone
  // or crowd a bucket.
  bool Build(double Ambient);
  bool BuiltFor(double Ambient) const { return FAmbient == Ambient; }
  // For a cosine in -1 .. 1.
  TLightIntensity At(float Cosine) const;
#if Q9_SIMD_SSE2
  // At for four cosines in -1 .. 1 at once, SSE2 only: the low bytes of the
  // diffuse and highlight intensities in 32-bit lanes, first the first two
  // cosines' (diffuse, highlight, diffuse, highlight), then the last two's.
  struct TFour {
    __m128i Low, High;
  };
  TFour At4(__m128 Cosines) const;
#endif

private:
  // Diffuse and highlight take at most 256 values each over -1 .. 1.
  static constexpr int kBreaks = 512;
  static constexpr int kWindow = 4;  // breaks one bucket may hold
  // A bucket is a run of the float bits of 1 - cosine (kBucketShift low bits
  // dropped: 64 buckets to a binade), from the floor kGapFloor, below every
  // gap but 1 - 1, up to 2. For ambient values from -2 to 2 a bucket holds
  // four breaks at most, where the highlight's steps crowd.
  static constexpr int kBucketShift = 17;
  static constexpr int kFloatFraction = 23, kFloatBias = 127;
  static constexpr float kGapFloor = 0x1p-25f;
  static constexpr std::uint32_t kBucketFirst = std::uint32_t{kFloatBias - 25} << kFloatFraction >> kBucketShift;
  static constexpr std::uint32_t kBucketLast = std::uint32_t{kFloatBias + 1} << kFloatFraction >> kBucketShift;
  static constexpr int kBuckets = static_cast<int>(kBucketLast - kBucketFirst) + 1;
  // Never grows with the cosine; the last bucket is the one of 1 - -1 = 2.
  static std::uint32_t Bucket(float Cosine);
  double FAmbient = std::numeric_limits<double>::quiet_NaN();
  // Ascending; the unused ones, and a window's worth past the last, +infinity.
  alignas(16) float FBreaks[kBreaks + kWindow - 1] = {};
  TLightIntensity FValues[kBreaks] = {};  // FValues[n]: from the n-th break on
  std::uint16_t FFirst[kBuckets] = {};    // the breaks in higher buckets (lower cosines)
};

class TFluxLights {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FLights.size()); }
  // No range check: callers stay below Count. Call Prepare after changing a
  // light's Ambient, or that light is shaded the slower way.
  TFluxLight* Items(std::int32_t Index) { return &FLights[static_cast<std::size_t>(Index)]; }
  const TFluxLight* Items(std::int32_t Index) const { return &FLights[static_cast<std::size_t>(Index)]; }
  std::int32_t Add(const TFluxLight& Light);
  // Steps for every light's ambient value; builds only for new values.
  void Prepare();
  // The steps for Light, or null when none are built for its ambient value.
  const TCosineSteps* StepsFor(std::int32_t Index) const;

private:
  std::vector<TFluxLight> FLights;
  std::vector<TCosineSteps> FSteps;    // one per ambient value seen
  std::vector<std::int32_t> FStepsOf;  // per light, into FSteps; -1: none
};

// Per byte: (A * B) >> 8.
std::uint32_t ModulateColor(std::uint32_t A, std::uint32_t B);
// Per byte: min(255, Dest + ((Src * (Intensity & 0xFF)) >> 8)). The portable
// form is built on every target; the SSE2 one where it is built, chosen at
// build.
namespace scalar {
std::uint32_t AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity);
}  // namespace scalar
#if Q9_SIMD_SSE2
namespace sse2 {
std::uint32_t AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity);
}  // namespace sse2
#endif
inline std::uint32_t AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
#if Q9_SIMD_SSE2
  return sse2::AddScaledColor(Dest, Src, Intensity);
#else
  return scalar::AddScaledColor(Dest, Src, Intensity);
#endif
}

// The lit colour of one vertex of material colour Base: every light in list
// order adds its diffuse part (Base times its colour, by the angle to the
// normal and the distance) and its highlight. A light that is out of range,
// sits exactly on the vertex, or meets a zero normal adds nothing.
std::uint32_t ShadeVertex(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                          std::uint32_t Base);
// ShadeVertex for every vertex i below Count with Used[i]: Colors[i] goes from
// the material colour to the lit one.
void ShadeVertices(const TFluxLights& Lights, const TVector4* Positions, const TVector4* Normals, const bool* Used,
                   std::uint32_t* Colors, std::int32_t Count);
