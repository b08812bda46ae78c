#include "scene3d/FluxScene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/CpuFeatures.h"
#include "raster/EmuSurface.h"

#if Q9_SIMD_SSE2
#include <emmintrin.h>
#endif

namespace {
constexpr float kNearZ = 1.0f;

// Whether Vec4Dot(P2, Vec4Cross(Vec4Sub(P2, P0), Vec4Sub(P2, P1))) > 0. In
// double the cross product lies within 2^-52 of the exact one, the rounded
// one within 2^-24 (or 2^-149 where it underflows), and the dot adds a few
// more 2^-53: a double dot beyond that bound, clear of underflow, has the
// sign of the extended one. The rest, and cross products that would overflow
// a float, take the extended route.
constexpr double kErrorShare = 0x1p-22;
constexpr double kUnderflow = 0x1p-140, kRoundedUnderflow = 0x1p-149;
constexpr double kFloatLimit = 0x1p127;

bool FacesAway(const TVector4& P0, const TVector4& P1, const TVector4& P2) {
  const TVector4 A = Vec4Sub(P2, P0), B = Vec4Sub(P2, P1);
  const double Nx = static_cast<double>(A.Y) * B.Z - static_cast<double>(A.Z) * B.Y;
  const double Ny = static_cast<double>(A.Z) * B.X - static_cast<double>(A.X) * B.Z;
  const double Nz = static_cast<double>(A.X) * B.Y - static_cast<double>(A.Y) * B.X;
  if (std::fabs(Nx) < kFloatLimit && std::fabs(Ny) < kFloatLimit && std::fabs(Nz) < kFloatLimit) {
    const double Tx = P2.X * Nx, Ty = P2.Y * Ny, Tz = P2.Z * Nz;
    const double Dot = Tx + Ty + Tz;
    const double Bound =
        kErrorShare * (std::fabs(Tx) + std::fabs(Ty) + std::fabs(Tz)) +
        kRoundedUnderflow * (std::fabs(static_cast<double>(P2.X)) + std::fabs(P2.Y) + std::fabs(P2.Z)) + kUnderflow;
    if (Dot > Bound) return true;
    if (Dot < -Bound) return false;
  }
  return Vec4Dot(P2, Vec4Cross(A, B)) > 0.0f;
}

// Whether the least Z of the face's vertices, taken from V2, V0, V1 in turn,
// lies beyond the near plane.
bool BeyondNear(const TVector4* View, const std::int32_t (&V)[3]) {
  float ZMin = View[static_cast<std::size_t>(V[2])].Z;
  ZMin = std::min(ZMin, View[static_cast<std::size_t>(V[0])].Z);
  ZMin = std::min(ZMin, View[static_cast<std::size_t>(V[1])].Z);
  return ZMin > kNearZ;
}

bool FaceVisibleIn(const TVector4* View, const std::int32_t (&V)[3]) {
  return BeyondNear(View, V) && !FacesAway(View[static_cast<std::size_t>(V[0])], View[static_cast<std::size_t>(V[1])],
                                           View[static_cast<std::size_t>(V[2])]);
}

// Scale x V / Z + Centre at extended precision, rounded to 32 bits. In double
// the product, the reciprocal R of Z and the quotient q = Scale V R are each
// within 2^-53 of their exact values and the sum s within 2^-53 of itself,
// so s lies within 3.01 x 2^-53 |q| + 1.01 x 2^-53 |s| of the exact sum; the
// extended sum (64 bits, or quad's 113) lies far closer. M = 2^-50 (|q| +
// |s|) + 2^-1070 covers both with room for the rounding of s - M and s + M,
// and the last term the underflow of a product with a tiny scale (R itself
// is normal: Z is a float of at least 1). Rounding is monotone: when s - M
// and s + M round to one float, the same sign included, so does the extended
// sum between them.
constexpr double kProjectionShare = 0x1p-50, kProjectionUnderflow = 0x1p-1070;

float ProjectAxis(double Scale, double Centre, float V, float Z, double Reciprocal) {
  const double Quotient = Scale * V * Reciprocal;
  const double Sum = Quotient + Centre;
  const double Margin = kProjectionShare * (std::fabs(Quotient) + std::fabs(Sum)) + kProjectionUnderflow;
  const float Low = static_cast<float>(Sum - Margin), High = static_cast<float>(Sum + Margin);
  if (Low == High && std::signbit(Low) == std::signbit(High)) return Low;
  return Round32(static_cast<TExtended>(Scale) * V / Z + static_cast<TExtended>(Centre));
}

// Vertices in front of Z = 1 keep their view-space X and Y (a visible face
// uses them only where a depth is no number).
struct TProjection {
  double ScaleX, ScaleY, CentreX, CentreY;
  void Vertex(TVector4& V, double Reciprocal) const {
    V.X = ProjectAxis(ScaleX, CentreX, V.X, V.Z, Reciprocal);
    V.Y = ProjectAxis(ScaleY, CentreY, V.Y, V.Z, Reciprocal);
  }
};
}  // namespace

// The culling of a frame's faces, each verdict handed to Keep(K, Visible) in
// face order, and the projection of its vertices; chosen per frame.
namespace scalar {
namespace {
template <class TFace, class TKeep>
void CullFaces(const TVector4* View, const TFace* Faces, std::int32_t First, std::int32_t Count, TKeep Keep) {
  for (std::int32_t K = First; K < Count; ++K) Keep(K, FaceVisibleIn(View, Faces[K].V));
}

void ProjectVertices(const TProjection& Projection, TVector4* View, std::int32_t Count) {
  for (std::size_t I = 0; I < static_cast<std::size_t>(Count); ++I)
    if (View[I].Z >= kNearZ) Projection.Vertex(View[I], 1.0 / View[I].Z);
}
}  // namespace
}  // namespace scalar

#if Q9_SIMD_SSE2
namespace sse2 {
namespace {
__m128d Abs(__m128d V) { return _mm_andnot_pd(_mm_set1_pd(-0.0), V); }

__m128 Abs(__m128 V) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), V); }

// FaceVisibleIn for four faces, bit k for Faces[k], in 32-bit floats: the
// cross product n and the dot t = P2 . n each err by a few 2^-24 of the sums
// of their terms' sizes, m = |a.y b.z| + |a.z b.y| and so on, and
// s = |P2| . m; the rounded cross product and the extended dot differ from
// the exact ones by less. A dot beyond 2^-21 s has the sign of the extended
// one; the other term covers underflow, 2^-148 per product, against
// |P2.x| + |P2.y| + |P2.z|, which is above 1 where the near test passes
// (taken at least 1 and by far more than needed, keeping it a normal float:
// arithmetic on subnormal ones is slow).
// Sizes m of 2^126 and more, where the rounded cross product could
// overflow, and no numbers are left undecided: those faces, and the ones too
// close to call, take FacesAway's double and extended routes.
template <class TFace>
int VisibleQuad(const TVector4* View, const TFace* Faces) {
  constexpr float kShare = 0x1p-21f, kUnderflowShare = 0x1p-120f, kSizeLimit = 0x1p126f;
  __m128 P[3][4];  // corner, face
  for (int F = 0; F < 4; ++F)
    for (int C = 0; C < 3; ++C) P[C][F] = _mm_load_ps(&View[static_cast<std::size_t>(Faces[F].V[C])].X);
  for (auto& Corner : P) _MM_TRANSPOSE4_PS(Corner[0], Corner[1], Corner[2], Corner[3]);  // now X, Y, Z, W
  // minps keeps its second operand where either is no number, as std::min
  // keeps its first.
  const __m128 ZMin = _mm_min_ps(P[1][2], _mm_min_ps(P[0][2], P[2][2]));
  const int Beyond = _mm_movemask_ps(_mm_cmpgt_ps(ZMin, _mm_set1_ps(kNearZ)));
  if (Beyond == 0) return 0;
  __m128 A[3], B[3];
  for (int I = 0; I < 3; ++I) {
    A[I] = _mm_sub_ps(P[2][I], P[0][I]);
    B[I] = _mm_sub_ps(P[2][I], P[1][I]);
  }
  __m128 Dot = _mm_setzero_ps(), Size = _mm_setzero_ps(), Corner = _mm_setzero_ps();
  __m128 InRange = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (int I = 0; I < 3; ++I) {
    const int J = (I + 1) % 3, K = (I + 2) % 3;
    const __m128 Plus = _mm_mul_ps(A[J], B[K]), Minus = _mm_mul_ps(A[K], B[J]);
    const __m128 N = _mm_sub_ps(Plus, Minus), M = _mm_add_ps(Abs(Plus), Abs(Minus));
    InRange = _mm_and_ps(InRange, _mm_cmplt_ps(M, _mm_set1_ps(kSizeLimit)));
    const __m128 T = _mm_mul_ps(P[2][I], N), S = _mm_mul_ps(Abs(P[2][I]), M);
    Dot = I == 0 ? T : _mm_add_ps(Dot, T);
    Size = I == 0 ? S : _mm_add_ps(Size, S);
    Corner = I == 0 ? Abs(P[2][I]) : _mm_add_ps(Corner, Abs(P[2][I]));
  }
  const __m128 Bound = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kShare), Size),
                                  _mm_mul_ps(_mm_set1_ps(kUnderflowShare), _mm_max_ps(Corner, _mm_set1_ps(1.0f))));
  const int Away = _mm_movemask_ps(_mm_and_ps(InRange, _mm_cmpgt_ps(Dot, Bound)));
  const int Toward = _mm_movemask_ps(_mm_and_ps(InRange, _mm_cmplt_ps(Dot, _mm_xor_ps(Bound, _mm_set1_ps(-0.0f)))));
  int Visible = Beyond & Toward;
  if (const int Unsure = Beyond & ~(Away | Toward)) [[unlikely]] {
    for (int F = 0; F < 4; ++F)
      if (Unsure >> F & 1) Visible |= FaceVisibleIn(View, Faces[F].V) << F;
  }
  return Visible;
}

// Four faces at a time, the rest as the portable form does.
template <class TFace, class TKeep>
void CullFaces(const TVector4* View, const TFace* Faces, std::int32_t Count, TKeep Keep) {
  std::int32_t K = 0;
  for (; K + 3 < Count; K += 4) {
    const int Visible = VisibleQuad(View, Faces + K);
    for (int F = 0; F < 4; ++F) Keep(K + F, Visible >> F & 1);
  }
  scalar::CullFaces(View, Faces, K, Count, Keep);
}

// The portable projection with X and Y side by side and one division for two
// vertices: the same double steps in two lanes, and the scalar form wherever
// a lane is not decided.
void ProjectVertices(const TProjection& Projection, TVector4* View, std::int32_t Count) {
  const __m128d Scale = _mm_set_pd(Projection.ScaleY, Projection.ScaleX),
                Centre = _mm_set_pd(Projection.CentreY, Projection.CentreX);
  const auto Project = [&](TVector4& V, __m128d Reciprocal) {
    const __m128d Quotient = _mm_mul_pd(_mm_mul_pd(Scale, _mm_cvtps_pd(_mm_load_ps(&V.X))), Reciprocal);
    const __m128d Sum = _mm_add_pd(Quotient, Centre);
    const __m128d Margin = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kProjectionShare), _mm_add_pd(Abs(Quotient), Abs(Sum))),
                                      _mm_set1_pd(kProjectionUnderflow));
    const __m128 Low = _mm_cvtpd_ps(_mm_sub_pd(Sum, Margin)), High = _mm_cvtpd_ps(_mm_add_pd(Sum, Margin));
    // Equal as numbers and as bits: one float, no NaN, one sign.
    const __m128 Same = _mm_and_ps(_mm_cmpeq_ps(Low, High),
                                   _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(Low), _mm_castps_si128(High))));
    if ((_mm_movemask_ps(Same) & 3) == 3) _mm_storel_pi(reinterpret_cast<__m64*>(&V.X), Low);
    else Projection.Vertex(V, _mm_cvtsd_f64(Reciprocal));
  };
  std::size_t I = 0;
  for (; I + 1 < static_cast<std::size_t>(Count); I += 2) {
    TVector4 &First = View[I], &Second = View[I + 1];
    const bool FirstNear = First.Z >= kNearZ, SecondNear = Second.Z >= kNearZ;
    if (!FirstNear && !SecondNear) continue;
    const __m128d Reciprocal = _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(Second.Z, First.Z));
    if (FirstNear) Project(First, _mm_unpacklo_pd(Reciprocal, Reciprocal));
    if (SecondNear) Project(Second, _mm_unpackhi_pd(Reciprocal, Reciprocal));
  }
  scalar::ProjectVertices(Projection, View + I, Count - static_cast<std::int32_t>(I));
}
}  // namespace
}  // namespace sse2
#endif

namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;

// A float's bits turned so that unsigned order is the float order (-0
// just before +0): negatives flipped whole, positives by the sign.
std::uint32_t SortableBits(float Key) {
  std::uint32_t Bits;
  std::memcpy(&Bits, &Key, sizeof Bits);
  return Bits ^ (static_cast<std::uint32_t>(static_cast<std::int32_t>(Bits) >> 31) | kSignBit);
}

// The same for keys equal as floats, none of them no number: the same bits,
// or -0 and +0.
std::uint32_t EqualityClass(std::uint32_t Bits) {
  constexpr std::uint32_t kPlusZero = kSignBit, kMinusZero = kSignBit - 1;  // as SortableBits
  return Bits == kPlusZero ? kMinusZero : Bits;
}

float KeyValue(std::uint32_t Bits) {
  const std::uint32_t FloatBits = (Bits & kSignBit) ? Bits ^ kSignBit : ~Bits;
  float Key;
  std::memcpy(&Key, &FloatBits, sizeof Key);
  return Key;
}

// Room for Count elements plus the spare one an odd count makes the pairwise
// transform write.
std::int64_t Footprint(std::int32_t Count) { return std::int64_t{Count} + (Count & 1); }
}  // namespace

struct TFluxScene::TWorkspace {
  std::unique_ptr<TVector4[]> WorldVertices = std::make_unique<TVector4[]>(kMaxVertices);
  std::unique_ptr<TVector4[]> ViewVertices = std::make_unique<TVector4[]>(kMaxVertices);
  std::unique_ptr<TVector4[]> Normals = std::make_unique<TVector4[]>(kMaxVertices);
  std::unique_ptr<std::uint32_t[]> Colors = std::make_unique<std::uint32_t[]>(kMaxVertices);
  std::unique_ptr<bool[]> Used = std::make_unique<bool[]>(kMaxVertices);
  std::unique_ptr<TVector4[]> FaceCentres = std::make_unique<TVector4[]>(kMaxFaces);
  std::unique_ptr<TSortEntry[]> SortList = std::make_unique<TSortEntry[]>(kMaxFaces);
  std::unique_ptr<TSortEntry[]> SortSpare = std::make_unique<TSortEntry[]>(kMaxFaces);  // the radix sort's other half
  std::unique_ptr<TSceneFace[]> Faces = std::make_unique<TSceneFace[]>(kMaxFaces);
  std::unique_ptr<TFixedVertex[]> FixedVertices = std::make_unique<TFixedVertex[]>(kMaxVertices);  // after Project
  const TFluxScene* Holder = nullptr;
};

std::shared_ptr<TFluxScene::TWorkspace> TFluxScene::NewWorkspace() { return std::make_shared<TWorkspace>(); }

TFluxScene::TFluxScene() : TFluxScene(NewWorkspace()) {}

TFluxScene::TFluxScene(std::shared_ptr<TWorkspace> Workspace) : FWork(std::move(Workspace)) {}

TFluxScene::~TFluxScene() {
  if (Holds()) FWork->Holder = nullptr;
}

bool TFluxScene::Holds() const { return FWork->Holder == this; }

void TFluxScene::Reclaim() {
  if (!Holds()) Clear();
}

void TFluxScene::Clear() {
  FWork->Holder = this;
  FVertexCount = 0;
  FFaceCount = 0;
  FSortCount = 0;
}

std::int32_t TFluxScene::VertexCount() const { return Holds() ? FVertexCount : 0; }

std::int32_t TFluxScene::FaceCount() const { return Holds() ? FFaceCount : 0; }

const TVector4& TFluxScene::ViewVertex(std::int32_t Index) const {
  return FWork->ViewVertices[static_cast<std::size_t>(Index)];
}

std::uint32_t TFluxScene::VertexColor(std::int32_t Index) const {
  return FWork->Colors[static_cast<std::size_t>(Index)];
}

bool TFluxScene::FaceVisible(std::int32_t Index) const { return FWork->Faces[static_cast<std::size_t>(Index)].Visible; }

void TFluxScene::AddMesh(const TFluxMesh4& Mesh, const TMatrix4& World, std::uint32_t Color) {
  Reclaim();
  const std::int32_t V = FVertexCount, F = FFaceCount;
  const std::int32_t Vertices = Mesh.Vertices.Count(), Faces = Mesh.Faces.Count();
  if (Mesh.Normals.Count() != Vertices || Mesh.FaceCentres.Count() != Faces || V + Footprint(Vertices) > kMaxVertices ||
      F + Footprint(Faces) > kMaxFaces)
    return;
  // Faces first: a bad index rejects the instance before anything counts.
  // Without a branch per index: as unsigned, a negative one is too large.
  const auto Count = static_cast<std::uint32_t>(Vertices), First = static_cast<std::uint32_t>(V);
  bool Outside = false;
  for (std::int32_t K = 0; K < Faces; ++K) {
    TSceneFace& Face = FWork->Faces[static_cast<std::size_t>(F + K)];
    const TFluxFace& Source = *Mesh.Faces.Items(K);
    for (int I = 0; I < 3; ++I) {
      const auto Index = static_cast<std::uint32_t>(Source.Indices[I]);
      Outside |= Index >= Count;
      Face.V[I] = static_cast<std::int32_t>(Index + First);
    }
    Face.Visible = false;
  }
  if (Outside) return;
  TransformVectors(Mesh.Vertices.Data(), FWork->WorldVertices.get() + V, (Vertices + 1) / 2, World);
  TransformVectors(Mesh.FaceCentres.Data(), FWork->FaceCentres.get() + F, (Faces + 1) / 2, World);
  // Normals turn with the rotation and scale only; the angle test divides by
  // their length, so they are not renormalised.
  FNormalMatrix.LoadRotation(World);
  TransformVectors(Mesh.Normals.Data(), FWork->Normals.get() + V, (Vertices + 1) / 2, FNormalMatrix.Matrix());
  std::fill_n(FWork->Colors.get() + V, Vertices, Color);
  FVertexCount += Vertices;
  FFaceCount += Faces;
}

void TFluxScene::Transform(const TMatrix4& View) {
  Reclaim();
  if (FVertexCount < 1 || FFaceCount < 1) return;
  TransformVectors(FWork->WorldVertices.get(), FWork->ViewVertices.get(), (FVertexCount + 1) / 2, View);
  TransformVectors(FWork->FaceCentres.get(), FWork->FaceCentres.get(), (FFaceCount + 1) / 2, View);
  CullFaces();
  ComputeLighting();
}

// The camera sits at the view-space origin: a face stays when its normal
// (P1 - P0) x (P2 - P0) does not point away from it, which in this
// left-handed space keeps faces that run clockwise as the viewer sees them.
// No triangle is clipped at the near plane: a face with any vertex at Z <= 1
// disappears whole. That test goes first, being the cheaper.
void TFluxScene::CullFaces() {
  const TVector4* View = FWork->ViewVertices.get();
  const TVector4* Centres = FWork->FaceCentres.get();
  TSceneFace* Faces = FWork->Faces.get();
  bool* Used = FWork->Used.get();
  TSortEntry* List = FWork->SortList.get();
  // Without a branch: every face writes a list entry, only a visible one
  // counts.
  std::int32_t Count = 0;
  const auto Keep = [&](std::int32_t K, bool Visible) {
    Faces[K].Visible = Visible;
    List[Count] = TSortEntry{K, SortableBits(Centres[K].Z)};
    Count += Visible;
  };
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) sse2::CullFaces(View, Faces, FFaceCount, Keep);
  else
#endif
    scalar::CullFaces(View, Faces, 0, FFaceCount, Keep);
  FSortCount = Count;
  // The used vertices from the list: only the visible faces mark theirs.
  std::fill_n(Used, FVertexCount, false);
  for (std::int32_t N = 0; N < Count; ++N)
    for (std::int32_t V : Faces[List[N].FaceIndex].V) Used[V] = true;
}

// World space: world positions and normals against world-space lights. Only
// vertices of visible faces are lit; the others keep their material colour.
void TFluxScene::ComputeLighting() {
  Lights.Prepare();
  ShadeVertices(Lights, FWork->WorldVertices.get(), FWork->Normals.get(), FWork->Used.get(), FWork->Colors.get(),
                FVertexCount);
}

// Projected first: the sort looks at the pixel boxes of faces of equal depth.
void TFluxScene::Render(TEmuSurface& Dest) {
  Reclaim();
  Project(Point2(Dest.Width() * 0.5, Dest.Height() * 0.5));
  SortFaces();
  const TRect Clip{std::max(ClipRect.Left, 0), std::max(ClipRect.Top, 0), std::min(ClipRect.Right, Dest.Width()),
                   std::min(ClipRect.Bottom, Dest.Height())};
  SetTriangleTarget(Dest.Bits(), Dest.Pitch(), Clip);
  DrawFaces();
}

// Only faces that survived culling are sorted: the others would be skipped
// when drawing, and leaving them out halves the sort. Distinct keys have one
// ascending order, which a radix sort finds in a few passes; only among equal
// keys does the quicksort's own order decide, and it is asked for only when
// two faces of equal key could write a common pixel (or a key is no number).
void TFluxScene::SortFaces() {
  if (FSortCount < 2) return;
  if (RadixSort()) {
    if (!EqualKeysMayOverlap()) return;
    // The radix sort moved the entries: put them back as the quicksort
    // expects them.
    std::int32_t N = 0;
    for (std::int32_t K = 0; K < FFaceCount; ++K)
      if (FWork->Faces[static_cast<std::size_t>(K)].Visible)
        FWork->SortList[static_cast<std::size_t>(N++)] =
            TSortEntry{K, SortableBits(FWork->FaceCentres[static_cast<std::size_t>(K)].Z)};
  }
  QuickSort(0, FSortCount - 1);
}

// Least significant digit first, stable, over each key less the least one:
// their spread sets the number of 8-bit digits, three where the depths span
// a few octaves; a digit that all keys share is skipped. False, with the
// list untouched, when a key is no number.
bool TFluxScene::RadixSort() {
  constexpr std::uint32_t kPlusInfinity = 0xFF800000u, kMinusInfinity = 0x007FFFFFu;  // as SortableBits
  const auto N = static_cast<std::size_t>(FSortCount);
  std::uint32_t Least = ~0u, Most = 0;
  for (std::size_t I = 0; I < N; ++I) {
    Least = std::min(Least, FWork->SortList[I].Key);
    Most = std::max(Most, FWork->SortList[I].Key);
  }
  if (Most > kPlusInfinity || Least < kMinusInfinity) return false;
  switch ((std::bit_width(Most - Least) + kRadixBits - 1) / kRadixBits) {
    case 1:
      return RadixPasses<1>(Least);
    case 2:
      return RadixPasses<2>(Least);
    case 3:
      return RadixPasses<3>(Least);
    case 4:
      return RadixPasses<4>(Least);
    default:
      return true;  // one key: the list is in order
  }
}

template <int Passes>
bool TFluxScene::RadixPasses(std::uint32_t Least) {
  constexpr std::uint32_t kDigits = 1u << kRadixBits, kMask = kDigits - 1;
  const auto N = static_cast<std::size_t>(FSortCount);
  std::uint32_t Counts[Passes][kDigits] = {};
  for (std::size_t I = 0; I < N; ++I) {
    const std::uint32_t Rank = FWork->SortList[I].Key - Least;
    for (int Pass = 0; Pass < Passes; ++Pass) ++Counts[Pass][(Rank >> (Pass * kRadixBits)) & kMask];
  }
  for (int Pass = 0; Pass < Passes; ++Pass) {
    const int Shift = Pass * kRadixBits;
    const auto Digit = [&](const TSortEntry& Entry) { return ((Entry.Key - Least) >> Shift) & kMask; };
    std::uint32_t(&Count)[kDigits] = Counts[Pass];
    if (Count[Digit(FWork->SortList[0])] == N) continue;
    std::uint32_t At = 0;
    for (std::uint32_t& C : Count) At += std::exchange(C, At);
    const TSortEntry* From = FWork->SortList.get();
    TSortEntry* To = FWork->SortSpare.get();
    for (std::size_t I = 0; I < N; ++I) To[Count[Digit(From[I])]++] = From[I];
    std::swap(FWork->SortList, FWork->SortSpare);
  }
  return true;
}

// Faces of equal key in the sorted list that may write a common pixel; a
// long run of equal keys counts as meeting rather than being compared pair
// by pair.
bool TFluxScene::EqualKeysMayOverlap() const {
  constexpr std::int32_t kLongestRun = 64;
  struct TDrawn {
    TFixedVertex V[3];  // as DrawFaces hands them over
    TRect Box;
  };
  const auto Drawn = [&](std::int32_t At) {
    const TSceneFace& Face =
        FWork->Faces[static_cast<std::size_t>(FWork->SortList[static_cast<std::size_t>(At)].FaceIndex)];
    TDrawn D;
    for (int I = 0; I < 3; ++I) D.V[I] = FWork->FixedVertices[static_cast<std::size_t>(Face.V[2 - I])];
    D.Box = ShadedTriangleBounds(D.V[0], D.V[1], D.V[2]);
    return D;
  };
  const auto Meet = [](const TDrawn& A, const TDrawn& B) {
    return A.Box.Left < B.Box.Right && B.Box.Left < A.Box.Right && A.Box.Top < B.Box.Bottom &&
           B.Box.Top < A.Box.Bottom && ShadedTrianglesMeet(A.V, B.V);
  };
  const auto Key = [&](std::int32_t At) { return EqualityClass(FWork->SortList[static_cast<std::size_t>(At)].Key); };
  TDrawn Run[kLongestRun];
  for (std::int32_t First = 0, Next = 1; Next <= FSortCount; ++Next) {
    if (Next < FSortCount && Key(Next) == Key(First)) continue;
    const std::int32_t Length = Next - First;
    if (Length > kLongestRun) return true;
    if (Length > 1) {
      for (std::int32_t A = 0; A < Length; ++A) Run[A] = Drawn(First + A);
      for (std::int32_t A = 0; A < Length; ++A)
        for (std::int32_t B = A + 1; B < Length; ++B)
          if (Meet(Run[A], Run[B])) return true;
    }
    First = Next;
  }
  return false;
}

// Ascending by depth, middle pivot; equal keys end in no particular order. The
// two halves are disjoint, so recursing into the smaller and looping on the
// larger gives the same order with a stack depth of log n.
void TFluxScene::QuickSort(std::int32_t L, std::int32_t R) {
  const auto Key = [&](std::int32_t At) { return KeyValue(FWork->SortList[static_cast<std::size_t>(At)].Key); };
  while (L < R) {
    std::int32_t I = L, J = R;
    const float Pivot = Key(L + (R - L) / 2);
    do {
      while (Key(I) < Pivot) ++I;
      while (Pivot < Key(J)) --J;
      if (I <= J) {
        std::swap(FWork->SortList[static_cast<std::size_t>(I)], FWork->SortList[static_cast<std::size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J);
      L = I;
    } else {
      if (I < R) QuickSort(I, R);
      R = J;
    }
  }
}

// FieldOfView is used as radians: 45.0 gives cot(22.5) = 1.7925909869...;
// screen Y grows downwards.
void TFluxScene::Project(const TPoint2& Centre) {
  const double Focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(FieldOfView) * 0.5L));
  const TProjection Projection{static_cast<double>(static_cast<TExtended>(Focal) * AspectRatio * Centre.X),
                               static_cast<double>(-static_cast<TExtended>(Focal) * Centre.Y), Centre.X, Centre.Y};
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) sse2::ProjectVertices(Projection, FWork->ViewVertices.get(), FVertexCount);
  else
#endif
    scalar::ProjectVertices(Projection, FWork->ViewVertices.get(), FVertexCount);
  // Each vertex is shared by several faces: it is converted for the filler
  // once, straight into its slot, and apart from the projection, whose
  // divisions then overlap.
  for (std::size_t I = 0; I < static_cast<std::size_t>(FVertexCount); ++I)
    if (FWork->Used[I]) {
      const TVector4& V = FWork->ViewVertices[I];
      ::new (static_cast<void*>(&FWork->FixedVertices[I])) TFixedVertex(FixVertex(V.X, V.Y, FWork->Colors[I]));
    }
}

// Farthest centre first; the scene hands the filler V2, V1, V0, which turns a
// clockwise front face into the counter-clockwise order it fills.
void TFluxScene::DrawFaces() {
  for (std::int32_t K = FSortCount - 1; K >= 0; --K) {
    const TSceneFace& Face =
        FWork->Faces[static_cast<std::size_t>(FWork->SortList[static_cast<std::size_t>(K)].FaceIndex)];
    const auto Vertex = [&](int I) -> const TFixedVertex& {
      return FWork->FixedVertices[static_cast<std::size_t>(Face.V[I])];
    };
    DrawShadedTriangle(Vertex(2), Vertex(1), Vertex(0));
  }
}
