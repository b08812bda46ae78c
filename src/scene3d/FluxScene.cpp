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
  const TVector4 a = Vec4Sub(P2, P0), b = Vec4Sub(P2, P1);
  const double nx = static_cast<double>(a.Y) * b.Z - static_cast<double>(a.Z) * b.Y;
  const double ny = static_cast<double>(a.Z) * b.X - static_cast<double>(a.X) * b.Z;
  const double nz = static_cast<double>(a.X) * b.Y - static_cast<double>(a.Y) * b.X;
  if (std::fabs(nx) < kFloatLimit && std::fabs(ny) < kFloatLimit && std::fabs(nz) < kFloatLimit) {
    const double tx = P2.X * nx, ty = P2.Y * ny, tz = P2.Z * nz;
    const double dot = tx + ty + tz;
    const double bound =
        kErrorShare * (std::fabs(tx) + std::fabs(ty) + std::fabs(tz)) +
        kRoundedUnderflow * (std::fabs(static_cast<double>(P2.X)) + std::fabs(P2.Y) + std::fabs(P2.Z)) + kUnderflow;
    if (dot > bound) return true;
    if (dot < -bound) return false;
  }
  return Vec4Dot(P2, Vec4Cross(a, b)) > 0.0f;
}

// Whether the least Z of the face's vertices, taken from V2, V0, V1 in turn,
// lies beyond the near plane.
bool BeyondNear(const TVector4* View, const std::int32_t (&V)[3]) {
  float zMin = View[static_cast<std::size_t>(V[2])].Z;
  zMin = std::min(zMin, View[static_cast<std::size_t>(V[0])].Z);
  zMin = std::min(zMin, View[static_cast<std::size_t>(V[1])].Z);
  return zMin > kNearZ;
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
  const double quotient = Scale * V * Reciprocal;
  const double sum = quotient + Centre;
  const double margin = kProjectionShare * (std::fabs(quotient) + std::fabs(sum)) + kProjectionUnderflow;
  const float low = static_cast<float>(sum - margin), high = static_cast<float>(sum + margin);
  if (low == high && std::signbit(low) == std::signbit(high)) return low;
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
  void Vertices(TVector4* View, std::int32_t Count) const {
    for (std::size_t i = 0; i < static_cast<std::size_t>(Count); ++i)
      if (View[i].Z >= kNearZ) Vertex(View[i], 1.0 / View[i].Z);
  }
#if Q9_SIMD_SSE2
  void PairedVertices(TVector4* View, std::int32_t Count) const;
#endif
};

#if Q9_SIMD_SSE2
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
  __m128 p[3][4];  // corner, face
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < 3; ++c) p[c][f] = _mm_load_ps(&View[static_cast<std::size_t>(Faces[f].V[c])].X);
  for (auto& corner : p) _MM_TRANSPOSE4_PS(corner[0], corner[1], corner[2], corner[3]);  // now X, Y, Z, W
  // minps keeps its second operand where either is no number, as std::min
  // keeps its first.
  const __m128 zMin = _mm_min_ps(p[1][2], _mm_min_ps(p[0][2], p[2][2]));
  const int beyond = _mm_movemask_ps(_mm_cmpgt_ps(zMin, _mm_set1_ps(kNearZ)));
  if (beyond == 0) return 0;
  __m128 a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = _mm_sub_ps(p[2][i], p[0][i]);
    b[i] = _mm_sub_ps(p[2][i], p[1][i]);
  }
  __m128 dot = _mm_setzero_ps(), size = _mm_setzero_ps(), corner = _mm_setzero_ps();
  __m128 inRange = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const __m128 plus = _mm_mul_ps(a[j], b[k]), minus = _mm_mul_ps(a[k], b[j]);
    const __m128 n = _mm_sub_ps(plus, minus), m = _mm_add_ps(Abs(plus), Abs(minus));
    inRange = _mm_and_ps(inRange, _mm_cmplt_ps(m, _mm_set1_ps(kSizeLimit)));
    const __m128 t = _mm_mul_ps(p[2][i], n), s = _mm_mul_ps(Abs(p[2][i]), m);
    dot = i == 0 ? t : _mm_add_ps(dot, t);
    size = i == 0 ? s : _mm_add_ps(size, s);
    corner = i == 0 ? Abs(p[2][i]) : _mm_add_ps(corner, Abs(p[2][i]));
  }
  const __m128 bound = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kShare), size),
                                  _mm_mul_ps(_mm_set1_ps(kUnderflowShare), _mm_max_ps(corner, _mm_set1_ps(1.0f))));
  const int away = _mm_movemask_ps(_mm_and_ps(inRange, _mm_cmpgt_ps(dot, bound)));
  const int toward = _mm_movemask_ps(_mm_and_ps(inRange, _mm_cmplt_ps(dot, _mm_xor_ps(bound, _mm_set1_ps(-0.0f)))));
  int visible = beyond & toward;
  if (const int unsure = beyond & ~(away | toward)) [[unlikely]] {
    for (int f = 0; f < 4; ++f)
      if (unsure >> f & 1) visible |= FaceVisibleIn(View, Faces[f].V) << f;
  }
  return visible;
}

// TProjection::Vertices with X and Y side by side and one division for two
// vertices: the same double steps in two lanes, and the scalar form wherever
// a lane is not decided.
void TProjection::PairedVertices(TVector4* View, std::int32_t Count) const {
  const __m128d scale = _mm_set_pd(ScaleY, ScaleX), centre = _mm_set_pd(CentreY, CentreX);
  const auto project = [&](TVector4& V, __m128d Reciprocal) {
    const __m128d quotient = _mm_mul_pd(_mm_mul_pd(scale, _mm_cvtps_pd(_mm_load_ps(&V.X))), Reciprocal);
    const __m128d sum = _mm_add_pd(quotient, centre);
    const __m128d margin = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kProjectionShare), _mm_add_pd(Abs(quotient), Abs(sum))),
                                      _mm_set1_pd(kProjectionUnderflow));
    const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(sum, margin)), high = _mm_cvtpd_ps(_mm_add_pd(sum, margin));
    // Equal as numbers and as bits: one float, no NaN, one sign.
    const __m128 same = _mm_and_ps(_mm_cmpeq_ps(low, high),
                                   _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high))));
    if ((_mm_movemask_ps(same) & 3) == 3) _mm_storel_pi(reinterpret_cast<__m64*>(&V.X), low);
    else Vertex(V, _mm_cvtsd_f64(Reciprocal));
  };
  std::size_t i = 0;
  for (; i + 1 < static_cast<std::size_t>(Count); i += 2) {
    TVector4 &first = View[i], &second = View[i + 1];
    const bool firstNear = first.Z >= kNearZ, secondNear = second.Z >= kNearZ;
    if (!firstNear && !secondNear) continue;
    const __m128d reciprocal = _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(second.Z, first.Z));
    if (firstNear) project(first, _mm_unpacklo_pd(reciprocal, reciprocal));
    if (secondNear) project(second, _mm_unpackhi_pd(reciprocal, reciprocal));
  }
  Vertices(View + i, Count - static_cast<std::int32_t>(i));
}
#endif

constexpr std::uint32_t kSignBit = 0x80000000u;

// A float's bits turned so that unsigned order is the float order (-0
// just before +0): negatives flipped whole, positives by the sign.
std::uint32_t SortableBits(float Key) {
  std::uint32_t bits;
  std::memcpy(&bits, &Key, sizeof bits);
  return bits ^ (static_cast<std::uint32_t>(static_cast<std::int32_t>(bits) >> 31) | kSignBit);
}

// The same for keys equal as floats, none of them no number: the same bits,
// or -0 and +0.
std::uint32_t EqualityClass(std::uint32_t Bits) {
  constexpr std::uint32_t kPlusZero = kSignBit, kMinusZero = kSignBit - 1;  // as SortableBits
  return Bits == kPlusZero ? kMinusZero : Bits;
}

float KeyValue(std::uint32_t Bits) {
  const std::uint32_t bits = (Bits & kSignBit) ? Bits ^ kSignBit : ~Bits;
  float key;
  std::memcpy(&key, &bits, sizeof key);
  return key;
}

// Room for Count elements plus the spare one an odd count makes the pairwise
// transform write.
std::int64_t Footprint(std::int32_t Count) { return std::int64_t{Count} + (Count & 1); }
}  // namespace

TFluxScene::TFluxScene()
    : FWorldVertices(std::make_unique<TVector4[]>(kMaxVertices)),
      FViewVertices(std::make_unique<TVector4[]>(kMaxVertices)),
      FNormals(std::make_unique<TVector4[]>(kMaxVertices)),
      FColors(std::make_unique<std::uint32_t[]>(kMaxVertices)),
      FUsed(std::make_unique<bool[]>(kMaxVertices)),
      FFaceCentres(std::make_unique<TVector4[]>(kMaxFaces)),
      FSortList(std::make_unique<TSortEntry[]>(kMaxFaces)),
      FSortSpare(std::make_unique<TSortEntry[]>(kMaxFaces)),
      FFaces(std::make_unique<TSceneFace[]>(kMaxFaces)),
      FFixedVertices(std::make_unique<TFixedVertex[]>(kMaxVertices)) {}

void TFluxScene::Clear() {
  FVertexCount = 0;
  FFaceCount = 0;
  FSortCount = 0;
}

void TFluxScene::AddMesh(const TFluxMesh4& Mesh, const TMatrix4& World, std::uint32_t Color) {
  const std::int32_t v = FVertexCount, f = FFaceCount;
  const std::int32_t vertices = Mesh.Vertices.Count(), faces = Mesh.Faces.Count();
  if (Mesh.Normals.Count() != vertices || Mesh.FaceCentres.Count() != faces || v + Footprint(vertices) > kMaxVertices ||
      f + Footprint(faces) > kMaxFaces)
    return;
  // Faces first: a bad index rejects the instance before anything counts.
  // Without a branch per index: as unsigned, a negative one is too large.
  const auto count = static_cast<std::uint32_t>(vertices), first = static_cast<std::uint32_t>(v);
  bool outside = false;
  for (std::int32_t k = 0; k < faces; ++k) {
    TSceneFace& face = FFaces[static_cast<std::size_t>(f + k)];
    const TFluxFace& source = *Mesh.Faces.Items(k);
    for (int i = 0; i < 3; ++i) {
      const auto index = static_cast<std::uint32_t>(source.Indices[i]);
      outside |= index >= count;
      face.V[i] = static_cast<std::int32_t>(index + first);
    }
    face.Visible = false;
  }
  if (outside) return;
  TransformVectors(Mesh.Vertices.Data(), FWorldVertices.get() + v, (vertices + 1) / 2, World);
  TransformVectors(Mesh.FaceCentres.Data(), FFaceCentres.get() + f, (faces + 1) / 2, World);
  // Normals turn with the rotation and scale only; the angle test divides by
  // their length, so they are not renormalised.
  FNormalMatrix.LoadRotation(World);
  TransformVectors(Mesh.Normals.Data(), FNormals.get() + v, (vertices + 1) / 2, FNormalMatrix.Matrix());
  std::fill_n(FColors.get() + v, vertices, Color);
  FVertexCount += vertices;
  FFaceCount += faces;
}

void TFluxScene::Transform(const TMatrix4& View) {
  if (FVertexCount < 1 || FFaceCount < 1) return;
  TransformVectors(FWorldVertices.get(), FViewVertices.get(), (FVertexCount + 1) / 2, View);
  TransformVectors(FFaceCentres.get(), FFaceCentres.get(), (FFaceCount + 1) / 2, View);
  CullFaces();
  ComputeLighting();
}

// The camera sits at the view-space origin: a face stays when its normal
// (P1 - P0) x (P2 - P0) does not point away from it, which in this
// left-handed space keeps faces that run clockwise as the viewer sees them.
// No triangle is clipped at the near plane: a face with any vertex at Z <= 1
// disappears whole. That test goes first, being the cheaper.
void TFluxScene::CullFaces() {
  const TVector4* view = FViewVertices.get();
  const TVector4* centres = FFaceCentres.get();
  TSceneFace* faces = FFaces.get();
  bool* used = FUsed.get();
  TSortEntry* list = FSortList.get();
  // Without a branch: every face writes a list entry, only a visible one
  // counts.
  std::int32_t count = 0;
  const auto keep = [&](std::int32_t K, bool Visible) {
    faces[K].Visible = Visible;
    list[count] = TSortEntry{K, SortableBits(centres[K].Z)};
    count += Visible;
  };
  std::int32_t k = 0;
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2)
    for (; k + 3 < FFaceCount; k += 4) {
      const int visible = VisibleQuad(view, faces + k);
      for (int f = 0; f < 4; ++f) keep(k + f, visible >> f & 1);
    }
#endif
  for (; k < FFaceCount; ++k) keep(k, FaceVisibleIn(view, faces[k].V));
  FSortCount = count;
  // The used vertices from the list: only the visible faces mark theirs.
  std::fill_n(used, FVertexCount, false);
  for (std::int32_t n = 0; n < count; ++n)
    for (std::int32_t v : faces[list[n].FaceIndex].V) used[v] = true;
}

// World space: world positions and normals against world-space lights. Only
// vertices of visible faces are lit; the others keep their material colour.
void TFluxScene::ComputeLighting() {
  Lights.Prepare();
  ShadeVertices(Lights, FWorldVertices.get(), FNormals.get(), FUsed.get(), FColors.get(), FVertexCount);
}

// Projected first: the sort looks at the pixel boxes of faces of equal depth.
void TFluxScene::Render(TEmuSurface& Dest) {
  Project(Point2(Dest.Width() * 0.5, Dest.Height() * 0.5));
  SortFaces();
  const TRect clip{std::max(ClipRect.Left, 0), std::max(ClipRect.Top, 0), std::min(ClipRect.Right, Dest.Width()),
                   std::min(ClipRect.Bottom, Dest.Height())};
  SetTriangleTarget(Dest.Bits(), Dest.Pitch(), clip);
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
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < FFaceCount; ++k)
      if (FFaces[static_cast<std::size_t>(k)].Visible)
        FSortList[static_cast<std::size_t>(n++)] =
            TSortEntry{k, SortableBits(FFaceCentres[static_cast<std::size_t>(k)].Z)};
  }
  QuickSort(0, FSortCount - 1);
}

// Least significant digit first, stable, over each key less the least one:
// their spread sets the number of 8-bit digits, three where the depths span
// a few octaves; a digit that all keys share is skipped. False, with the
// list untouched, when a key is no number.
bool TFluxScene::RadixSort() {
  constexpr std::uint32_t kPlusInfinity = 0xFF800000u, kMinusInfinity = 0x007FFFFFu;  // as SortableBits
  const auto n = static_cast<std::size_t>(FSortCount);
  std::uint32_t least = ~0u, most = 0;
  for (std::size_t i = 0; i < n; ++i) {
    least = std::min(least, FSortList[i].Key);
    most = std::max(most, FSortList[i].Key);
  }
  if (most > kPlusInfinity || least < kMinusInfinity) return false;
  switch ((std::bit_width(most - least) + kRadixBits - 1) / kRadixBits) {
    case 1:
      return RadixPasses<1>(least);
    case 2:
      return RadixPasses<2>(least);
    case 3:
      return RadixPasses<3>(least);
    case 4:
      return RadixPasses<4>(least);
    default:
      return true;  // one key: the list is in order
  }
}

template <int Passes>
bool TFluxScene::RadixPasses(std::uint32_t Least) {
  constexpr std::uint32_t kDigits = 1u << kRadixBits, kMask = kDigits - 1;
  const auto n = static_cast<std::size_t>(FSortCount);
  std::uint32_t counts[Passes][kDigits] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t rank = FSortList[i].Key - Least;
    for (int pass = 0; pass < Passes; ++pass) ++counts[pass][(rank >> (pass * kRadixBits)) & kMask];
  }
  for (int pass = 0; pass < Passes; ++pass) {
    const int shift = pass * kRadixBits;
    const auto digit = [&](const TSortEntry& Entry) { return ((Entry.Key - Least) >> shift) & kMask; };
    std::uint32_t(&count)[kDigits] = counts[pass];
    if (count[digit(FSortList[0])] == n) continue;
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) at += std::exchange(c, at);
    const TSortEntry* from = FSortList.get();
    TSortEntry* to = FSortSpare.get();
    for (std::size_t i = 0; i < n; ++i) to[count[digit(from[i])]++] = from[i];
    std::swap(FSortList, FSortSpare);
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
  const auto drawn = [&](std::int32_t At) {
    const TSceneFace& face = FFaces[static_cast<std::size_t>(FSortList[static_cast<std::size_t>(At)].FaceIndex)];
    TDrawn d;
    for (int i = 0; i < 3; ++i) d.V[i] = FFixedVertices[static_cast<std::size_t>(face.V[2 - i])];
    d.Box = ShadedTriangleBounds(d.V[0], d.V[1], d.V[2]);
    return d;
  };
  const auto meet = [](const TDrawn& A, const TDrawn& B) {
    return A.Box.Left < B.Box.Right && B.Box.Left < A.Box.Right && A.Box.Top < B.Box.Bottom &&
           B.Box.Top < A.Box.Bottom && ShadedTrianglesMeet(A.V, B.V);
  };
  const auto key = [&](std::int32_t At) { return EqualityClass(FSortList[static_cast<std::size_t>(At)].Key); };
  TDrawn run[kLongestRun];
  for (std::int32_t first = 0, next = 1; next <= FSortCount; ++next) {
    if (next < FSortCount && key(next) == key(first)) continue;
    const std::int32_t length = next - first;
    if (length > kLongestRun) return true;
    if (length > 1) {
      for (std::int32_t a = 0; a < length; ++a) run[a] = drawn(first + a);
      for (std::int32_t a = 0; a < length; ++a)
        for (std::int32_t b = a + 1; b < length; ++b)
          if (meet(run[a], run[b])) return true;
    }
    first = next;
  }
  return false;
}

// Ascending by depth, middle pivot; equal keys end in no particular order. The
// two halves are disjoint, so recursing into the smaller and looping on the
// larger gives the same order with a stack depth of log n.
void TFluxScene::QuickSort(std::int32_t L, std::int32_t R) {
  const auto key = [&](std::int32_t At) { return KeyValue(FSortList[static_cast<std::size_t>(At)].Key); };
  while (L < R) {
    std::int32_t i = L, j = R;
    const float pivot = key(L + (R - L) / 2);
    do {
      while (key(i) < pivot) ++i;
      while (pivot < key(j)) --j;
      if (i <= j) {
        std::swap(FSortList[static_cast<std::size_t>(i)], FSortList[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i) {
      if (L < j) QuickSort(L, j);
      L = i;
    } else {
      if (i < R) QuickSort(i, R);
      R = j;
    }
  }
}

// FieldOfView is used as radians: 45.0 gives cot(22.5) = 1.7925909869...;
// screen Y grows downwards.
void TFluxScene::Project(const TPoint2& Centre) {
  const double focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(FieldOfView) * 0.5L));
  const TProjection projection{static_cast<double>(static_cast<TExtended>(focal) * AspectRatio * Centre.X),
                               static_cast<double>(-static_cast<TExtended>(focal) * Centre.Y), Centre.X, Centre.Y};
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) projection.PairedVertices(FViewVertices.get(), FVertexCount);
  else
#endif
    projection.Vertices(FViewVertices.get(), FVertexCount);
  // Each vertex is shared by several faces: it is converted for the filler
  // once, straight into its slot, and apart from the projection, whose
  // divisions then overlap.
  for (std::size_t i = 0; i < static_cast<std::size_t>(FVertexCount); ++i)
    if (FUsed[i]) {
      const TVector4& v = FViewVertices[i];
      ::new (static_cast<void*>(&FFixedVertices[i])) TFixedVertex(FixVertex(v.X, v.Y, FColors[i]));
    }
}

// Farthest centre first; the scene hands the filler V2, V1, V0, which turns a
// clockwise front face into the counter-clockwise order it fills.
void TFluxScene::DrawFaces() {
  for (std::int32_t k = FSortCount - 1; k >= 0; --k) {
    const TSceneFace& face = FFaces[static_cast<std::size_t>(FSortList[static_cast<std::size_t>(k)].FaceIndex)];
    const auto vertex = [&](int i) -> const TFixedVertex& {
      return FFixedVertices[static_cast<std::size_t>(face.V[i])];
    };
    DrawShadedTriangle(vertex(2), vertex(1), vertex(0));
  }
}
