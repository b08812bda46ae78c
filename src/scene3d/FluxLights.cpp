#include "scene3d/FluxLights.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/CpuFeatures.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

namespace {
constexpr int kByteShift = 8;
constexpr std::uint32_t kByteMask = 0xFF;
constexpr TExtended kHalfPi = std::numbers::pi_v<TExtended> / 2;
// Highlight: full within a tenth of a right angle, then the inverse square.
constexpr TExtended kHighlightScale = 0.01L;
constexpr double kHighlightFloor = 0.0001;
constexpr double kFullScale = 255.0;
constexpr double kIntensityLimit = 1e9;  // far beyond any factor the steps leave
// Beyond this the intensity limit could cut into the steps and spoil their order.
constexpr double kStepsAmbientLimit = 2.0;

#if !Q9_SIMD_SSE2
// Two bytes to a 32-bit word, each in 16 bits: products of bytes stay apart.
constexpr std::uint32_t kEvenBytes = 0x00FF00FF;
constexpr std::uint32_t kCarries = 0x01000100;  // a lane's sum above 255
#endif

// round(Factor x 255), ties to even; a factor that is no number adds nothing.
std::int32_t Intensity(double Factor) {
  const double v = Factor * kFullScale;
  return std::fabs(v) < kIntensityLimit ? static_cast<std::int32_t>(RoundToInt(v)) : 0;
}

// Half a float is exact in double, and so is the comparison.
bool Fades(float Dist, float Range) { return Dist > static_cast<double>(Range) * 0.5; }

// Linear fade over the outer half of the range.
double Faded(double Factor, float Dist, float Range) {
  if (Fades(Dist, Range)) return static_cast<double>((Extend(Range) - Dist) / (Range * 0.5L) * Factor);
  return Factor;
}

// Floats from -1 to 1 as consecutive unsigned numbers, in their order.
constexpr std::uint32_t kSignBit = 0x80000000u;
std::uint32_t Ordered(float V) {
  std::uint32_t bits;
  std::memcpy(&bits, &V, sizeof bits);
  return (bits & kSignBit) ? ~bits : bits | kSignBit;
}
float FromOrdered(std::uint32_t U) {
  const std::uint32_t bits = (U & kSignBit) ? U & ~kSignBit : ~U;
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Each byte times k fits a 16-bit lane. SSE2 adds with saturation per byte;
// the portable form takes bytes 0 and 2, then 1 and 3, side by side in the
// lanes of a word, where a byte plus a scaled byte fits too and a lane above
// 255 is filled to 255.
inline std::uint32_t AddScaled(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  const std::uint32_t k = static_cast<std::uint32_t>(Intensity) & kByteMask;
#if Q9_SIMD_SSE2
  const __m128i src = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Src)), _mm_setzero_si128());
  const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(src, _mm_set1_epi16(static_cast<short>(k))), kByteShift);
  return static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(Dest)), _mm_packus_epi16(scaled, scaled))));
#else
  const auto lanes = [&](int Shift) {
    const std::uint32_t scaled = ((((Src >> Shift) & kEvenBytes) * k) >> kByteShift) & kEvenBytes;
    const std::uint32_t sum = ((Dest >> Shift) & kEvenBytes) + scaled;
    const std::uint32_t over = (sum & kCarries) >> kByteShift;
    return ((sum | (over * kByteMask)) & kEvenBytes) << Shift;
  };
  return lanes(0) | lanes(kByteShift);
#endif
}

TLightIntensity UnfadedAt(std::uint32_t OrderedCosine, double Ambient) {
  return LightIntensities(Acos32(FromOrdered(OrderedCosine)), 0.0f, 1.0f, Ambient);
}
}  // namespace

TLightIntensity LightIntensities(float Angle, float Dist, float Range, double Ambient) {
  double diffuse = static_cast<double>(1 - Angle / kHalfPi);
  if (diffuse < 0) diffuse = 0;
  diffuse = Faded(diffuse, Dist, Range);
  diffuse = diffuse + Ambient;
  if (diffuse > 1) diffuse = 1;
  TLightIntensity out{Intensity(diffuse), 0};

  // Below the floor the highlight adds nothing, as intensity 0 does.
  const TExtended ratio = Angle / kHalfPi;
  double highlight = Angle == 0.0f ? 1.0 : static_cast<double>(kHighlightScale / (ratio * ratio));
  if (highlight > kHighlightFloor) {
    if (highlight > 1) highlight = 1;
    out.Highlight = Intensity(Faded(highlight, Dist, Range));
  }
  return out;
}

// The arccos and every step after it are monotone, so both intensities only
// grow with the cosine: where they agree at the ends of an interval they hold
// all across it, and the interval needs no more looking at.
bool TCosineSteps::Build(double Ambient) {
  FAmbient = std::numeric_limits<double>::quiet_NaN();
  if (!(std::fabs(Ambient) <= kStepsAmbientLimit)) return false;
  int count = 0;
  bool fits = true;
  const auto find = [&](auto& Self, std::uint32_t Lo, std::uint32_t Hi, const TLightIntensity& AtLo,
                        const TLightIntensity& AtHi) -> void {
    if (AtLo == AtHi || !fits) return;
    if (Hi - Lo == 1) {
      if (count == kBreaks - 1) {
        fits = false;
        return;
      }
      FBreaks[count] = FromOrdered(Hi);
      FValues[++count] = AtHi;
      return;
    }
    const std::uint32_t mid = Lo + (Hi - Lo) / 2;
    const TLightIntensity atMid = UnfadedAt(mid, Ambient);
    Self(Self, Lo, mid, AtLo, atMid);
    Self(Self, mid, Hi, atMid, AtHi);
  };
  const std::uint32_t lo = Ordered(-1.0f), hi = Ordered(1.0f);
  FValues[0] = UnfadedAt(lo, Ambient);
  find(find, lo, hi, FValues[0], UnfadedAt(hi, Ambient));
  if (!fits) return false;
  for (int i = count; i < kBreaks; ++i) FBreaks[i] = std::numeric_limits<float>::infinity();
  for (int b = 0; b < kBlocks; ++b) FBlockEnds[b] = FBreaks[b * kBlock + kBlock - 1];
  FAmbient = Ambient;
  return true;
}

TLightIntensity TCosineSteps::AtBySearch(float Cosine) const {
  int n = 0;  // breaks at or below the cosine
  for (int step = kBreaks / 2; step > 0; step /= 2) n += FBreaks[n + step - 1] <= Cosine ? step : 0;
  return FValues[n];
}

// The breaks at or below the cosine, counted: first the blocks that lie
// wholly below it, by their last break, then within the next block.
TLightIntensity TCosineSteps::At(float Cosine) const {
#if Q9_SIMD_SSE2
  if (!CPUFeatures.HasSSE2) return AtBySearch(Cosine);
  const __m128 c = _mm_set1_ps(Cosine);
  const auto count = [&](const float* Breaks, int N) {
    __m128i sum = _mm_setzero_si128();  // a true compare is -1
    for (int i = 0; i < N; i += 4)
      sum = _mm_sub_epi32(sum, _mm_castps_si128(_mm_cmple_ps(_mm_load_ps(Breaks + i), c)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
  };
  const int block = count(FBlockEnds, kBlocks);
  return FValues[block * kBlock + count(FBreaks + block * kBlock, kBlock)];
#else
  return AtBySearch(Cosine);
#endif
}

std::int32_t TFluxLights::Add(const TFluxLight& Light) {
  FLights.push_back(Light);
  FStepsOf.push_back(-1);
  Prepare();
  return Count() - 1;
}

void TFluxLights::Prepare() {
  for (std::size_t i = 0; i < FLights.size(); ++i) {
    const double ambient = FLights[i].Ambient;
    std::int32_t& at = FStepsOf[i];
    if (at >= 0 && FSteps[static_cast<std::size_t>(at)].BuiltFor(ambient)) continue;
    at = -1;
    for (std::size_t k = 0; k < FSteps.size() && at < 0; ++k)
      if (FSteps[k].BuiltFor(ambient)) at = static_cast<std::int32_t>(k);
    if (at >= 0) continue;
    TCosineSteps steps;
    if (!steps.Build(ambient)) continue;
    FSteps.push_back(steps);
    at = static_cast<std::int32_t>(FSteps.size() - 1);
  }
}

const TCosineSteps* TFluxLights::StepsFor(std::int32_t Index) const {
  const std::int32_t at = FStepsOf[static_cast<std::size_t>(Index)];
  if (at < 0) return nullptr;
  const TCosineSteps& steps = FSteps[static_cast<std::size_t>(at)];
  return steps.BuiltFor(FLights[static_cast<std::size_t>(Index)].Ambient) ? &steps : nullptr;
}

std::uint32_t ModulateColor(std::uint32_t A, std::uint32_t B) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += kByteShift)
    out |= ((((A >> shift) & kByteMask) * ((B >> shift) & kByteMask)) >> kByteShift) << shift;
  return out;
}

std::uint32_t AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  return AddScaled(Dest, Src, Intensity);
}

namespace {
// Base times each light's colour, kept while consecutive vertices share
// their material colour (an instance's vertices all do).
class TModulated {
public:
  explicit TModulated(const TFluxLights& Lights) : FLights(Lights) {}
  std::uint32_t Of(std::uint32_t Base, std::int32_t Light) {
    if (Light >= kCached) return ModulateColor(Base, FLights.Items(Light)->Color);
    if (Base != FBase || !FFilled) {
      for (std::int32_t i = 0; i < kCached && i < FLights.Count(); ++i)
        FColors[i] = ModulateColor(Base, FLights.Items(i)->Color);
      FBase = Base;
      FFilled = true;
    }
    return FColors[Light];
  }

private:
  static constexpr std::int32_t kCached = 8;
  const TFluxLights& FLights;
  std::uint32_t FBase = 0;
  bool FFilled = false;
  std::uint32_t FColors[kCached] = {};
};

std::uint32_t Shade(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal, std::uint32_t Base,
                    TModulated& Modulated) {
  std::uint32_t color = 0;
  const float normalLength = Vec4Length(Normal);
  if (normalLength == 0.0f) return color;
  const TVector3 normal3 = Vec4ToVec3(Normal);
  for (std::int32_t i = 0; i < Lights.Count(); ++i) {
    const TFluxLight& light = *Lights.Items(i);
    const TVector4 toLight = Vec4Sub(light.Position, Position);
    const float dist = Vec4Length(toLight);
    // At distance 0 the direction, and so the angle, is undefined.
    if (dist >= light.Range || dist == 0.0f) continue;
    // toLight has W = 1, so its own XYZ is its divided form.
    const float cosine = Vec4CosineOf(XYZ(toLight), normal3, dist, normalLength);
    const TCosineSteps* steps = Lights.StepsFor(i);
    const TLightIntensity k = steps && !Fades(dist, light.Range)
                                  ? steps->At(cosine)
                                  : LightIntensities(Acos32(cosine), dist, light.Range, light.Ambient);
    color = AddScaled(color, Modulated.Of(Base, i), k.Diffuse);
    color = AddScaled(color, light.HighlightColor, k.Highlight);
  }
  return color;
}
}  // namespace

std::uint32_t ShadeVertex(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                          std::uint32_t Base) {
  TModulated modulated(Lights);
  return Shade(Lights, Position, Normal, Base, modulated);
}

void ShadeVertices(const TFluxLights& Lights, const TVector4* Positions, const TVector4* Normals, const bool* Used,
                   std::uint32_t* Colors, std::int32_t Count) {
  TModulated modulated(Lights);
  for (std::int32_t i = 0; i < Count; ++i)
    if (Used[i]) Colors[i] = Shade(Lights, Positions[i], Normals[i], Colors[i], modulated);
}
