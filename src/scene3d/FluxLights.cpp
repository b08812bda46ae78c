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
#if Q9_SIMD_SSE2
constexpr std::uint8_t kOnes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};  // set bits of a 4-bit mask
#endif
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
  for (int i = count; i < kBreaks + kWindow - 1; ++i) FBreaks[i] = std::numeric_limits<float>::infinity();
  // Breaks ascend and buckets never grow with them: the highest bucket's
  // breaks come first.
  int n = 0;
  for (int b = kBuckets - 1; b >= 0; --b) {
    FFirst[b] = static_cast<std::uint16_t>(n);
    const int first = n;
    while (n < count && Bucket(FBreaks[n]) == static_cast<std::uint32_t>(b)) ++n;
    if (n - first > kWindow) return false;
  }
  FAmbient = Ambient;
  return true;
}

// Float subtraction and a positive float's bits are both monotone, so the
// bucket never grows with the cosine. Breaks in higher buckets are then
// below the cosine and those in lower ones above it: only the bucket's own
// breaks, FFirst onwards, need comparing, and they fit the window.
std::uint32_t TCosineSteps::Bucket(float Cosine) {
  float gap = 1.0f - Cosine;
  gap = gap > kGapFloor ? gap : kGapFloor;
  std::uint32_t bits;
  std::memcpy(&bits, &gap, sizeof bits);
  return (bits >> kBucketShift) - kBucketFirst;
}

TLightIntensity TCosineSteps::AtPortable(float Cosine) const {
  std::uint32_t n = FFirst[Bucket(Cosine)];
  const float* window = FBreaks + n;
  for (int i = 0; i < kWindow; ++i) n += window[i] <= Cosine ? 1 : 0;
  return FValues[n];
}

TLightIntensity TCosineSteps::At(float Cosine) const {
#if Q9_SIMD_SSE2
  if (!CPUFeatures.HasSSE2) return AtPortable(Cosine);
  const std::uint32_t first = FFirst[Bucket(Cosine)];
  const int below = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(FBreaks + first), _mm_set1_ps(Cosine)));
  return FValues[first + kOnes[below]];
#else
  return AtPortable(Cosine);
#endif
}

#if Q9_SIMD_SSE2
TCosineSteps::TFour TCosineSteps::At4(__m128 Cosines) const {
  __m128 gap = _mm_sub_ps(_mm_set1_ps(1.0f), Cosines);
  gap = _mm_max_ps(gap, _mm_set1_ps(kGapFloor));
  alignas(16) std::uint32_t buckets[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(buckets),
                  _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(gap), kBucketShift),
                                _mm_set1_epi32(static_cast<int>(kBucketFirst))));
  const auto lane = [&](std::uint32_t Bucket, __m128 Cosine) {
    const std::uint32_t first = FFirst[Bucket];
    const int below = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(FBreaks + first), Cosine));
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(FValues + first + kOnes[below]));
  };
  const __m128i low = _mm_unpacklo_epi64(lane(buckets[0], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(0, 0, 0, 0))),
                                         lane(buckets[1], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(1, 1, 1, 1))));
  const __m128i high = _mm_unpacklo_epi64(lane(buckets[2], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(2, 2, 2, 2))),
                                          lane(buckets[3], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(3, 3, 3, 3))));
  const __m128i byte = _mm_set1_epi32(static_cast<int>(kByteMask));
  return TFour{_mm_and_si128(low, byte), _mm_and_si128(high, byte)};
}
#endif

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
// Base times the light's colour, kept while consecutive vertices share their
// material colour (an instance's vertices all do).
class TModulated {
public:
  explicit TModulated(std::uint32_t LightColor) : FLightColor(LightColor) {}
  std::uint32_t Of(std::uint32_t Base) {
    if (Base != FBase) {
      FBase = Base;
      FColor = ModulateColor(Base, FLightColor);
    }
    return FColor;
  }

private:
  std::uint32_t FLightColor, FBase = 0, FColor = 0;  // ModulateColor(0, any) is 0
};

// Vertices lit together, in structure-of-arrays form, the lights one after
// another over all of them. Lanes are taken four at a time; the last group is
// filled up with copies of the first vertex, lit but never stored.
constexpr std::int32_t kLanes = 4;
constexpr std::int32_t kBatch = 16 * kLanes;

struct TVertexBatch {
  std::int32_t Count = 0;
  alignas(16) float X[kBatch], Y[kBatch], Z[kBatch];     // the position
  alignas(16) float NX[kBatch], NY[kBatch], NZ[kBatch];  // the normal, divided by its W
  alignas(16) float NLength[kBatch];                     // of the normal's own XYZ; 0 meets no light
  alignas(16) std::uint32_t Base[kBatch], Color[kBatch];
  std::int32_t Index[kBatch];

  void Load(const TVector4* Positions, const TVector4* Normals, const std::uint32_t* Colors) {
    for (std::int32_t k = Count; k % kLanes != 0; ++k) Index[k] = Index[0];
#if Q9_SIMD_SSE2
    if (CPUFeatures.HasSSE2) return LoadSSE2(Positions, Normals, Colors);
#endif
    for (std::int32_t k = 0; k < Count; ++k) LoadPlain(k, Positions, Normals, Colors);
  }

private:
  void LoadPlain(std::int32_t K, const TVector4* Positions, const TVector4* Normals, const std::uint32_t* Colors) {
    const TVector4& position = Positions[Index[K]];
    const TVector4& normal = Normals[Index[K]];
    X[K] = position.X, Y[K] = position.Y, Z[K] = position.Z;
    NLength[K] = Vec4Length(normal);
    SetNormal(K, Vec4ToVec3(normal));
    Base[K] = Colors[Index[K]], Color[K] = 0;
  }
  void SetNormal(std::int32_t K, const TVector3& N) { NX[K] = N.X, NY[K] = N.Y, NZ[K] = N.Z; }

#if Q9_SIMD_SSE2
  // Vec4Length two lanes at a time as Vec3Length takes it, the plain way
  // where its check fails; Vec4ToVec3 has nothing to do for a W of 1.
  void LoadSSE2(const TVector4* Positions, const TVector4* Normals, const std::uint32_t* Colors) {
    for (std::int32_t k = 0; k < Count; k += kLanes) {
      const std::int32_t* index = Index + k;
      const auto column = [&](const TVector4* V, int Lane) { return _mm_load_ps(&V[index[Lane]].X); };
      __m128 x = column(Positions, 0), y = column(Positions, 1), z = column(Positions, 2), w = column(Positions, 3);
      _MM_TRANSPOSE4_PS(x, y, z, w);
      _mm_store_ps(X + k, x), _mm_store_ps(Y + k, y), _mm_store_ps(Z + k, z);
      __m128 nx = column(Normals, 0), ny = column(Normals, 1), nz = column(Normals, 2), nw = column(Normals, 3);
      _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
      _mm_store_ps(NX + k, nx), _mm_store_ps(NY + k, ny), _mm_store_ps(NZ + k, nz);
      __m128 lengths[2];
      int holds = 0;
      for (int half = 0; half < 2; ++half) {
        const auto wide = [half](__m128 V) { return _mm_cvtps_pd(half ? _mm_movehl_ps(V, V) : V); };
        const TDouble2 length = Vec3Length2(wide(nx), wide(ny), wide(nz));
        holds |= _mm_movemask_pd(length.Holds) << (2 * half);
        lengths[half] = _mm_cvtpd_ps(length.Value);
      }
      _mm_store_ps(NLength + k, _mm_movelh_ps(lengths[0], lengths[1]));
      const int unit = _mm_movemask_ps(_mm_cmpeq_ps(nw, _mm_set1_ps(1.0f)));
      for (int lane = 0; lane < kLanes; ++lane) {
        const TVector4& normal = Normals[index[lane]];
        if (!(holds >> lane & 1)) NLength[k + lane] = Vec4Length(normal);
        if (!(unit >> lane & 1)) SetNormal(k + lane, Vec4ToVec3(normal));
        Base[k + lane] = Colors[index[lane]], Color[k + lane] = 0;
      }
    }
  }
#endif
};

// One vertex and light the plain way.
void LightPlain(const TFluxLight& Light, const TCosineSteps* Steps, TModulated& Modulated, TVertexBatch& B,
                std::int32_t K) {
  if (B.NLength[K] == 0.0f) return;  // a zero normal meets no light
  const TVector3 toLight = Vec3Sub(XYZ(Light.Position), TVector3{B.X[K], B.Y[K], B.Z[K]});
  const float dist = Vec3Length(toLight);
  // At distance 0 the direction, and so the angle, is undefined.
  if (dist >= Light.Range || dist == 0.0f) return;
  const float cosine = Vec4CosineOf(toLight, TVector3{B.NX[K], B.NY[K], B.NZ[K]}, dist, B.NLength[K]);
  const TLightIntensity k = Steps && !Fades(dist, Light.Range)
                                ? Steps->At(cosine)
                                : LightIntensities(Acos32(cosine), dist, Light.Range, Light.Ambient);
  B.Color[K] = AddScaled(AddScaled(B.Color[K], Modulated.Of(B.Base[K]), k.Diffuse), Light.HighlightColor, k.Highlight);
}

#if Q9_SIMD_SSE2
// Four lanes at a time: Vec3Length and Vec4CosineOf two lanes at a time in
// double, with their shortcuts and checks as they are. A lane is lit from the
// steps, or left dark (out of range, on the light), only where each check it
// needed holds; any other lane goes the plain way.
void LightSSE2(const TFluxLight& Light, const TCosineSteps* Steps, TModulated& Modulated, TVertexBatch& B) {
  const __m128 lx = _mm_set1_ps(Light.Position.X), ly = _mm_set1_ps(Light.Position.Y),
               lz = _mm_set1_ps(Light.Position.Z);
  const __m128d range = _mm_set1_pd(Light.Range), fadeFrom = _mm_set1_pd(static_cast<double>(Light.Range) * 0.5);
  const __m128d zero = _mm_setzero_pd();
  // The colour bytes of two vertices side by side in 16-bit lanes.
  const __m128i noBytes = _mm_setzero_si128();
  const __m128i color = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Light.Color)), noBytes);
  const __m128i highlight = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Light.HighlightColor)), noBytes);
  const int allLanes = (1 << kLanes) - 1;
  for (std::int32_t k = 0; k < B.Count; k += kLanes) {
    const __m128 tx = _mm_sub_ps(lx, _mm_load_ps(B.X + k)), ty = _mm_sub_ps(ly, _mm_load_ps(B.Y + k)),
                 tz = _mm_sub_ps(lz, _mm_load_ps(B.Z + k));
    const __m128 nx = _mm_load_ps(B.NX + k), ny = _mm_load_ps(B.NY + k), nz = _mm_load_ps(B.NZ + k),
                 nl = _mm_load_ps(B.NLength + k);
    __m128 cosines[2];
    __m128d lit[2];
    int dark = 0;
    for (int half = 0; half < 2; ++half) {
      const auto wide = [half](__m128 V) { return _mm_cvtps_pd(half ? _mm_movehl_ps(V, V) : V); };
      const __m128d x = wide(tx), y = wide(ty), z = wide(tz);
      const TDouble2 length = Vec3Length2(x, y, z);
      const __m128d dist = _mm_cvtps_pd(_mm_cvtpd_ps(length.Value));
      const TDouble2 dot = Vec3Dot2(x, y, z, wide(nx), wide(ny), wide(nz));
      const TDouble2 cosine = Vec4CosineOf2(_mm_cvtps_pd(_mm_cvtpd_ps(dot.Value)), dist, wide(nl));
      const __m128d out = _mm_or_pd(_mm_cmpge_pd(dist, range), _mm_cmpeq_pd(dist, zero));
      const __m128d near = _mm_andnot_pd(_mm_or_pd(out, _mm_cmpgt_pd(dist, fadeFrom)), length.Holds);
      lit[half] = _mm_and_pd(near, _mm_and_pd(dot.Holds, cosine.Holds));
      dark |= _mm_movemask_pd(_mm_and_pd(length.Holds, out)) << (2 * half);
      cosines[half] = _mm_cvtpd_ps(cosine.Value);
    }
    // The masks of the four lanes as 32-bit lanes.
    const __m128i lanesLit =
        Steps ? _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(lit[0]), _mm_castpd_ps(lit[1]), _MM_SHUFFLE(2, 0, 2, 0)))
              : _mm_setzero_si128();
    const int lits = _mm_movemask_ps(_mm_castsi128_ps(lanesLit));
    if (lits) {
      // No number (a lane that is not lit) becomes -1, as in Vec4CosineOf.
      const __m128 cosine =
          _mm_min_ps(_mm_max_ps(_mm_movelh_ps(cosines[0], cosines[1]), _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
      const TCosineSteps::TFour in = Steps->At4(cosine);
      const __m128i inLow = _mm_and_si128(in.Low, _mm_unpacklo_epi32(lanesLit, lanesLit));
      const __m128i inHigh = _mm_and_si128(in.High, _mm_unpackhi_epi32(lanesLit, lanesLit));
      const auto diffuseOf = [](__m128i In) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(In, 0), 0); };
      const auto highlightOf = [](__m128i In) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(In, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 2, 2, 2));
      };
      const auto scaled = [](__m128i Bytes, __m128i K) {
        return _mm_srli_epi16(_mm_mullo_epi16(Bytes, K), kByteShift);
      };
      const __m128i base = _mm_load_si128(reinterpret_cast<const __m128i*>(B.Base + k));
      const __m128i modulatedLow = scaled(_mm_unpacklo_epi8(base, noBytes), color);
      const __m128i modulatedHigh = scaled(_mm_unpackhi_epi8(base, noBytes), color);
      const __m128i diffuse =
          _mm_packus_epi16(scaled(modulatedLow, diffuseOf(inLow)), scaled(modulatedHigh, diffuseOf(inHigh)));
      const __m128i shine =
          _mm_packus_epi16(scaled(highlight, highlightOf(inLow)), scaled(highlight, highlightOf(inHigh)));
      __m128i* colors = reinterpret_cast<__m128i*>(B.Color + k);
      _mm_store_si128(colors, _mm_adds_epu8(_mm_adds_epu8(_mm_load_si128(colors), diffuse), shine));
    }
    const int lanes = B.Count - k < kLanes ? (1 << (B.Count - k)) - 1 : allLanes;
    for (int plain = ~(lits | dark) & lanes; plain != 0; plain &= plain - 1)
      LightPlain(Light, Steps, Modulated, B, k + __builtin_ctz(static_cast<unsigned>(plain)));
  }
}
#endif

void LightBatch(const TFluxLight& Light, const TCosineSteps* Steps, TVertexBatch& B) {
  TModulated modulated(Light.Color);
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return LightSSE2(Light, Steps, modulated, B);
#endif
  for (std::int32_t k = 0; k < B.Count; ++k) LightPlain(Light, Steps, modulated, B, k);
}
}  // namespace

std::uint32_t ShadeVertex(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                          std::uint32_t Base) {
  const bool used = true;
  std::uint32_t color = Base;
  ShadeVertices(Lights, &Position, &Normal, &used, &color, 1);
  return color;
}

void ShadeVertices(const TFluxLights& Lights, const TVector4* Positions, const TVector4* Normals, const bool* Used,
                   std::uint32_t* Colors, std::int32_t Count) {
  TVertexBatch batch;
  for (std::int32_t i = 0; i < Count;) {
    batch.Count = 0;
    // Without a branch: which vertices are used follows no pattern.
    for (; i < Count && batch.Count < kBatch; ++i) {
      batch.Index[batch.Count] = i;
      batch.Count += Used[i] ? 1 : 0;
    }
    if (batch.Count == 0) return;
    batch.Load(Positions, Normals, Colors);
    for (std::int32_t light = 0; light < Lights.Count(); ++light)
      LightBatch(*Lights.Items(light), Lights.StepsFor(light), batch);
    for (std::int32_t k = 0; k < batch.Count; ++k) Colors[batch.Index[k]] = batch.Color[k];
  }
}
