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

// Two bytes to a 32-bit word, each in 16 bits: products of bytes stay apart.
constexpr std::uint32_t kEvenBytes = 0x00FF00FF;
constexpr std::uint32_t kCarries = 0x01000100;  // a lane's sum above 255

// round(Factor x 255), ties to even; a factor that is no number adds nothing.
std::int32_t Intensity(double Factor) {
  const double V = Factor * kFullScale;
  return std::fabs(V) < kIntensityLimit ? static_cast<std::int32_t>(RoundToInt(V)) : 0;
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
  std::uint32_t Bits;
  std::memcpy(&Bits, &V, sizeof Bits);
  return (Bits & kSignBit) ? ~Bits : Bits | kSignBit;
}
float FromOrdered(std::uint32_t U) {
  const std::uint32_t Bits = (U & kSignBit) ? U & ~kSignBit : ~U;
  float V;
  std::memcpy(&V, &Bits, sizeof V);
  return V;
}

TLightIntensity UnfadedAt(std::uint32_t OrderedCosine, double Ambient) {
  return LightIntensities(Acos32(FromOrdered(OrderedCosine)), 0.0f, 1.0f, Ambient);
}
}  // namespace

TLightIntensity LightIntensities(float Angle, float Dist, float Range, double Ambient) {
  double Diffuse = static_cast<double>(1 - Angle / kHalfPi);
  if (Diffuse < 0) Diffuse = 0;
  Diffuse = Faded(Diffuse, Dist, Range);
  Diffuse = Diffuse + Ambient;
  if (Diffuse > 1) Diffuse = 1;
  TLightIntensity Out{Intensity(Diffuse), 0};

  // Below the floor the highlight adds nothing, as intensity 0 does.
  const TExtended Ratio = Angle / kHalfPi;
  double Highlight = Angle == 0.0f ? 1.0 : static_cast<double>(kHighlightScale / (Ratio * Ratio));
  if (Highlight > kHighlightFloor) {
    if (Highlight > 1) Highlight = 1;
    Out.Highlight = Intensity(Faded(Highlight, Dist, Range));
  }
  return Out;
}

// The arccos and every step after it are monotone, so both intensities only
// grow with the cosine: where they agree at the ends of an interval they hold
// all across it, and the interval needs no more looking at.
bool TCosineSteps::Build(double Ambient) {
  FAmbient = std::numeric_limits<double>::quiet_NaN();
  if (!(std::fabs(Ambient) <= kStepsAmbientLimit)) return false;
  int Count = 0;
  bool Fits = true;
  const auto Find = [&](auto& Self, std::uint32_t Lo, std::uint32_t Hi, const TLightIntensity& AtLo,
                        const TLightIntensity& AtHi) -> void {
    if (AtLo == AtHi || !Fits) return;
    if (Hi - Lo == 1) {
      if (Count == kBreaks - 1) {
        Fits = false;
        return;
      }
      FBreaks[Count] = FromOrdered(Hi);
      FValues[++Count] = AtHi;
      return;
    }
    const std::uint32_t Mid = Lo + (Hi - Lo) / 2;
    const TLightIntensity AtMid = UnfadedAt(Mid, Ambient);
    Self(Self, Lo, Mid, AtLo, AtMid);
    Self(Self, Mid, Hi, AtMid, AtHi);
  };
  const std::uint32_t Lo = Ordered(-1.0f), Hi = Ordered(1.0f);
  FValues[0] = UnfadedAt(Lo, Ambient);
  Find(Find, Lo, Hi, FValues[0], UnfadedAt(Hi, Ambient));
  if (!Fits) return false;
  for (int I = Count; I < kBreaks + kWindow - 1; ++I) FBreaks[I] = std::numeric_limits<float>::infinity();
  // Breaks ascend and buckets never grow with them: the highest bucket's
  // breaks come first.
  int N = 0;
  for (int B = kBuckets - 1; B >= 0; --B) {
    FFirst[B] = static_cast<std::uint16_t>(N);
    const int First = N;
    while (N < Count && Bucket(FBreaks[N]) == static_cast<std::uint32_t>(B)) ++N;
    if (N - First > kWindow) return false;
  }
  FAmbient = Ambient;
  return true;
}

// Float subtraction and a positive float's bits are both monotone, so the
// bucket never grows with the cosine. Breaks in higher buckets are then
// below the cosine and those in lower ones above it: only the bucket's own
// breaks, FFirst onwards, need comparing, and they fit the window.
std::uint32_t TCosineSteps::Bucket(float Cosine) {
  float Gap = 1.0f - Cosine;
  Gap = Gap > kGapFloor ? Gap : kGapFloor;
  std::uint32_t Bits;
  std::memcpy(&Bits, &Gap, sizeof Bits);
  return (Bits >> kBucketShift) - kBucketFirst;
}

TLightIntensity TCosineSteps::At(float Cosine) const {
  std::uint32_t N = FFirst[Bucket(Cosine)];
  const float* Window = FBreaks + N;
  for (int I = 0; I < kWindow; ++I) N += Window[I] <= Cosine ? 1 : 0;
  return FValues[N];
}

#if Q9_SIMD_SSE2
TCosineSteps::TFour TCosineSteps::At4(__m128 Cosines) const {
  __m128 Gap = _mm_sub_ps(_mm_set1_ps(1.0f), Cosines);
  Gap = _mm_max_ps(Gap, _mm_set1_ps(kGapFloor));
  alignas(16) std::uint32_t Buckets[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(Buckets),
                  _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(Gap), kBucketShift),
                                _mm_set1_epi32(static_cast<int>(kBucketFirst))));
  const auto Lane = [&](std::uint32_t Bucket, __m128 Cosine) {
    const std::uint32_t First = FFirst[Bucket];
    const int Below = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(FBreaks + First), Cosine));
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(FValues + First + kOnes[Below]));
  };
  const __m128i Low = _mm_unpacklo_epi64(Lane(Buckets[0], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(0, 0, 0, 0))),
                                         Lane(Buckets[1], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(1, 1, 1, 1))));
  const __m128i High = _mm_unpacklo_epi64(Lane(Buckets[2], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(2, 2, 2, 2))),
                                          Lane(Buckets[3], _mm_shuffle_ps(Cosines, Cosines, _MM_SHUFFLE(3, 3, 3, 3))));
  const __m128i Byte = _mm_set1_epi32(static_cast<int>(kByteMask));
  return TFour{_mm_and_si128(Low, Byte), _mm_and_si128(High, Byte)};
}
#endif

std::int32_t TFluxLights::Add(const TFluxLight& Light) {
  FLights.push_back(Light);
  FStepsOf.push_back(-1);
  Prepare();
  return Count() - 1;
}

void TFluxLights::Prepare() {
  for (std::size_t I = 0; I < FLights.size(); ++I) {
    const double Ambient = FLights[I].Ambient;
    std::int32_t& At = FStepsOf[I];
    if (At >= 0 && FSteps[static_cast<std::size_t>(At)].BuiltFor(Ambient)) continue;
    At = -1;
    for (std::size_t K = 0; K < FSteps.size() && At < 0; ++K)
      if (FSteps[K].BuiltFor(Ambient)) At = static_cast<std::int32_t>(K);
    if (At >= 0) continue;
    TCosineSteps Steps;
    if (!Steps.Build(Ambient)) continue;
    FSteps.push_back(Steps);
    At = static_cast<std::int32_t>(FSteps.size() - 1);
  }
}

const TCosineSteps* TFluxLights::StepsFor(std::int32_t Index) const {
  const std::int32_t At = FStepsOf[static_cast<std::size_t>(Index)];
  if (At < 0) return nullptr;
  const TCosineSteps& Steps = FSteps[static_cast<std::size_t>(At)];
  return Steps.BuiltFor(FLights[static_cast<std::size_t>(Index)].Ambient) ? &Steps : nullptr;
}

std::uint32_t ModulateColor(std::uint32_t A, std::uint32_t B) {
  std::uint32_t Out = 0;
  for (int Shift = 0; Shift < 32; Shift += kByteShift)
    Out |= ((((A >> Shift) & kByteMask) * ((B >> Shift) & kByteMask)) >> kByteShift) << Shift;
  return Out;
}

// Each byte times k fits a 16-bit lane. The portable form takes bytes 0 and
// 2, then 1 and 3, side by side in the lanes of a word, where a byte plus a
// scaled byte fits too and a lane above 255 is filled to 255; SSE2 adds with
// saturation per byte.
std::uint32_t scalar::AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  const std::uint32_t K = static_cast<std::uint32_t>(Intensity) & kByteMask;
  const auto Lanes = [&](int Shift) {
    const std::uint32_t Scaled = ((((Src >> Shift) & kEvenBytes) * K) >> kByteShift) & kEvenBytes;
    const std::uint32_t Sum = ((Dest >> Shift) & kEvenBytes) + Scaled;
    const std::uint32_t Over = (Sum & kCarries) >> kByteShift;
    return ((Sum | (Over * kByteMask)) & kEvenBytes) << Shift;
  };
  return Lanes(0) | Lanes(kByteShift);
}

#if Q9_SIMD_SSE2
std::uint32_t sse2::AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  const std::uint32_t K = static_cast<std::uint32_t>(Intensity) & kByteMask;
  const __m128i SrcLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Src)), _mm_setzero_si128());
  const __m128i Scaled = _mm_srli_epi16(_mm_mullo_epi16(SrcLanes, _mm_set1_epi16(static_cast<short>(K))), kByteShift);
  return static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(Dest)), _mm_packus_epi16(Scaled, Scaled))));
}
#endif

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

  void PadIndices() {
    for (std::int32_t K = Count; K % kLanes != 0; ++K) Index[K] = Index[0];
  }
  void SetNormal(std::int32_t K, const TVector3& N) { NX[K] = N.X, NY[K] = N.Y, NZ[K] = N.Z; }
};

// One vertex and light the plain way.
void LightVertex(const TFluxLight& Light, const TCosineSteps* Steps, TModulated& Modulated, TVertexBatch& B,
                 std::int32_t K) {
  if (B.NLength[K] == 0.0f) return;  // a zero normal meets no light
  const TVector3 ToLight = Vec3Sub(XYZ(Light.Position), TVector3{B.X[K], B.Y[K], B.Z[K]});
  const float Dist = Vec3Length(ToLight);
  // At distance 0 the direction, and so the angle, is undefined.
  if (Dist >= Light.Range || Dist == 0.0f) return;
  const float Cosine = Vec4CosineOf(ToLight, TVector3{B.NX[K], B.NY[K], B.NZ[K]}, Dist, B.NLength[K]);
  const TLightIntensity Intensity = Steps && !Fades(Dist, Light.Range)
                                        ? Steps->At(Cosine)
                                        : LightIntensities(Acos32(Cosine), Dist, Light.Range, Light.Ambient);
  B.Color[K] = AddScaledColor(AddScaledColor(B.Color[K], Modulated.Of(B.Base[K]), Intensity.Diffuse),
                              Light.HighlightColor, Intensity.Highlight);
}
}  // namespace

// A batch's loading and its lighting by one light; the path is chosen once
// per ShadeVertices.
namespace scalar {
namespace {
void LoadBatch(TVertexBatch& B, const TVector4* Positions, const TVector4* Normals, const std::uint32_t* Colors) {
  for (std::int32_t K = 0; K < B.Count; ++K) {
    const TVector4& Position = Positions[B.Index[K]];
    const TVector4& Normal = Normals[B.Index[K]];
    B.X[K] = Position.X, B.Y[K] = Position.Y, B.Z[K] = Position.Z;
    B.NLength[K] = Vec4Length(Normal);
    B.SetNormal(K, Vec4ToVec3(Normal));
    B.Base[K] = Colors[B.Index[K]], B.Color[K] = 0;
  }
}

void LightBatch(const TFluxLight& Light, const TCosineSteps* Steps, TVertexBatch& B) {
  TModulated Modulated(Light.Color);
  for (std::int32_t K = 0; K < B.Count; ++K) LightVertex(Light, Steps, Modulated, B, K);
}
}  // namespace
}  // namespace scalar

#if Q9_SIMD_SSE2
namespace sse2 {
namespace {

// Vec4Length two lanes at a time as Vec3Length takes it, the plain way
// where its check fails; Vec4ToVec3 has nothing to do for a W of 1.
void LoadBatch(TVertexBatch& B, const TVector4* Positions, const TVector4* Normals, const std::uint32_t* Colors) {
  for (std::int32_t K = 0; K < B.Count; K += kLanes) {
    const std::int32_t* Indices = B.Index + K;
    const auto Column = [&](const TVector4* V, int Lane) { return _mm_load_ps(&V[Indices[Lane]].X); };
    __m128 Px = Column(Positions, 0), Py = Column(Positions, 1), Pz = Column(Positions, 2), Pw = Column(Positions, 3);
    _MM_TRANSPOSE4_PS(Px, Py, Pz, Pw);
    _mm_store_ps(B.X + K, Px), _mm_store_ps(B.Y + K, Py), _mm_store_ps(B.Z + K, Pz);
    __m128 Nx = Column(Normals, 0), Ny = Column(Normals, 1), Nz = Column(Normals, 2), Nw = Column(Normals, 3);
    _MM_TRANSPOSE4_PS(Nx, Ny, Nz, Nw);
    _mm_store_ps(B.NX + K, Nx), _mm_store_ps(B.NY + K, Ny), _mm_store_ps(B.NZ + K, Nz);
    __m128 Lengths[2];
    int Holds = 0;
    for (int Half = 0; Half < 2; ++Half) {
      const auto Wide = [Half](__m128 V) { return _mm_cvtps_pd(Half ? _mm_movehl_ps(V, V) : V); };
      const TDouble2 Length = Vec3Length2(Wide(Nx), Wide(Ny), Wide(Nz));
      Holds |= _mm_movemask_pd(Length.Holds) << (2 * Half);
      Lengths[Half] = _mm_cvtpd_ps(Length.Value);
    }
    _mm_store_ps(B.NLength + K, _mm_movelh_ps(Lengths[0], Lengths[1]));
    const int Unit = _mm_movemask_ps(_mm_cmpeq_ps(Nw, _mm_set1_ps(1.0f)));
    for (int Lane = 0; Lane < kLanes; ++Lane) {
      const TVector4& Normal = Normals[Indices[Lane]];
      if (!(Holds >> Lane & 1)) B.NLength[K + Lane] = Vec4Length(Normal);
      if (!(Unit >> Lane & 1)) B.SetNormal(K + Lane, Vec4ToVec3(Normal));
      B.Base[K + Lane] = Colors[Indices[Lane]], B.Color[K + Lane] = 0;
    }
  }
}

// Four lanes at a time: Vec3Length and Vec4CosineOf two lanes at a time in
// double, with their shortcuts and checks as they are. A lane is lit from the
// steps, or left dark (out of range, on the light), only where each check it
// needed holds; any other lane goes the plain way.
void LightBatch(const TFluxLight& Light, const TCosineSteps* Steps, TVertexBatch& B) {
  TModulated Modulated(Light.Color);
  const __m128 Lx = _mm_set1_ps(Light.Position.X), Ly = _mm_set1_ps(Light.Position.Y),
               Lz = _mm_set1_ps(Light.Position.Z);
  const __m128d Range = _mm_set1_pd(Light.Range), FadeFrom = _mm_set1_pd(static_cast<double>(Light.Range) * 0.5);
  const __m128d Zero = _mm_setzero_pd();
  // The colour bytes of two vertices side by side in 16-bit lanes.
  const __m128i NoBytes = _mm_setzero_si128();
  const __m128i Color = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Light.Color)), NoBytes);
  const __m128i Highlight = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Light.HighlightColor)), NoBytes);
  const int AllLanes = (1 << kLanes) - 1;
  for (std::int32_t K = 0; K < B.Count; K += kLanes) {
    const __m128 Tx = _mm_sub_ps(Lx, _mm_load_ps(B.X + K)), Ty = _mm_sub_ps(Ly, _mm_load_ps(B.Y + K)),
                 Tz = _mm_sub_ps(Lz, _mm_load_ps(B.Z + K));
    const __m128 Nx = _mm_load_ps(B.NX + K), Ny = _mm_load_ps(B.NY + K), Nz = _mm_load_ps(B.NZ + K),
                 Nl = _mm_load_ps(B.NLength + K);
    __m128 Cosines[2];
    __m128d Lit[2];
    int Dark = 0;
    for (int Half = 0; Half < 2; ++Half) {
      const auto Wide = [Half](__m128 V) { return _mm_cvtps_pd(Half ? _mm_movehl_ps(V, V) : V); };
      const __m128d X = Wide(Tx), Y = Wide(Ty), Z = Wide(Tz);
      const TDouble2 Length = Vec3Length2(X, Y, Z);
      const __m128d Dist = _mm_cvtps_pd(_mm_cvtpd_ps(Length.Value));
      const TDouble2 Dot = Vec3Dot2(X, Y, Z, Wide(Nx), Wide(Ny), Wide(Nz));
      const TDouble2 Cosine = Vec4CosineOf2(_mm_cvtps_pd(_mm_cvtpd_ps(Dot.Value)), Dist, Wide(Nl));
      const __m128d Out = _mm_or_pd(_mm_cmpge_pd(Dist, Range), _mm_cmpeq_pd(Dist, Zero));
      const __m128d Near = _mm_andnot_pd(_mm_or_pd(Out, _mm_cmpgt_pd(Dist, FadeFrom)), Length.Holds);
      Lit[Half] = _mm_and_pd(Near, _mm_and_pd(Dot.Holds, Cosine.Holds));
      Dark |= _mm_movemask_pd(_mm_and_pd(Length.Holds, Out)) << (2 * Half);
      Cosines[Half] = _mm_cvtpd_ps(Cosine.Value);
    }
    // The masks of the four lanes as 32-bit lanes.
    const __m128i LanesLit =
        Steps ? _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(Lit[0]), _mm_castpd_ps(Lit[1]), _MM_SHUFFLE(2, 0, 2, 0)))
              : _mm_setzero_si128();
    const int Lits = _mm_movemask_ps(_mm_castsi128_ps(LanesLit));
    if (Lits) {
      // No number (a lane that is not lit) becomes -1, as in Vec4CosineOf.
      const __m128 Cosine =
          _mm_min_ps(_mm_max_ps(_mm_movelh_ps(Cosines[0], Cosines[1]), _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
      const TCosineSteps::TFour Intensities = Steps->At4(Cosine);
      const __m128i InLow = _mm_and_si128(Intensities.Low, _mm_unpacklo_epi32(LanesLit, LanesLit));
      const __m128i InHigh = _mm_and_si128(Intensities.High, _mm_unpackhi_epi32(LanesLit, LanesLit));
      const auto DiffuseOf = [](__m128i In) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(In, 0), 0); };
      const auto HighlightOf = [](__m128i In) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(In, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 2, 2, 2));
      };
      const auto Scaled = [](__m128i Bytes, __m128i Scale) {
        return _mm_srli_epi16(_mm_mullo_epi16(Bytes, Scale), kByteShift);
      };
      const __m128i Base = _mm_load_si128(reinterpret_cast<const __m128i*>(B.Base + K));
      const __m128i ModulatedLow = Scaled(_mm_unpacklo_epi8(Base, NoBytes), Color);
      const __m128i ModulatedHigh = Scaled(_mm_unpackhi_epi8(Base, NoBytes), Color);
      const __m128i Diffuse =
          _mm_packus_epi16(Scaled(ModulatedLow, DiffuseOf(InLow)), Scaled(ModulatedHigh, DiffuseOf(InHigh)));
      const __m128i Shine =
          _mm_packus_epi16(Scaled(Highlight, HighlightOf(InLow)), Scaled(Highlight, HighlightOf(InHigh)));
      __m128i* Colors = reinterpret_cast<__m128i*>(B.Color + K);
      _mm_store_si128(Colors, _mm_adds_epu8(_mm_adds_epu8(_mm_load_si128(Colors), Diffuse), Shine));
    }
    const int Lanes = B.Count - K < kLanes ? (1 << (B.Count - K)) - 1 : AllLanes;
    for (int Plain = ~(Lits | Dark) & Lanes; Plain != 0; Plain &= Plain - 1)
      LightVertex(Light, Steps, Modulated, B, K + __builtin_ctz(static_cast<unsigned>(Plain)));
  }
}
}  // namespace
}  // namespace sse2
#endif

namespace {
template <auto LoadBatch, auto LightBatch>
void ShadeBatches(const TFluxLights& Lights, const TVector4* Positions, const TVector4* Normals, const bool* Used,
                  std::uint32_t* Colors, std::int32_t Count) {
  TVertexBatch Batch;
  for (std::int32_t I = 0; I < Count;) {
    Batch.Count = 0;
    // Without a branch: which vertices are used follows no pattern.
    for (; I < Count && Batch.Count < kBatch; ++I) {
      Batch.Index[Batch.Count] = I;
      Batch.Count += Used[I] ? 1 : 0;
    }
    if (Batch.Count == 0) return;
    Batch.PadIndices();
    LoadBatch(Batch, Positions, Normals, Colors);
    for (std::int32_t Light = 0; Light < Lights.Count(); ++Light)
      LightBatch(*Lights.Items(Light), Lights.StepsFor(Light), Batch);
    for (std::int32_t K = 0; K < Batch.Count; ++K) Colors[Batch.Index[K]] = Batch.Color[K];
  }
}
}  // namespace

std::uint32_t ShadeVertex(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                          std::uint32_t Base) {
  const bool Used = true;
  std::uint32_t Color = Base;
  ShadeVertices(Lights, &Position, &Normal, &Used, &Color, 1);
  return Color;
}

void ShadeVertices(const TFluxLights& Lights, const TVector4* Positions, const TVector4* Normals, const bool* Used,
                   std::uint32_t* Colors, std::int32_t Count) {
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2)
    return ShadeBatches<sse2::LoadBatch, sse2::LightBatch>(Lights, Positions, Normals, Used, Colors, Count);
#endif
  ShadeBatches<scalar::LoadBatch, scalar::LightBatch>(Lights, Positions, Normals, Used, Colors, Count);
}
