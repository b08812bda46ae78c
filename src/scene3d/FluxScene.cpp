#include "scene3d/FluxScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "raster/EmuSurface.h"

namespace {
constexpr float kNearZ = 1.0f;

// Whether Vec4Dot(P2, Vec4Cross(Vec4Sub(P2, P0), Vec4Sub(P2, P1))) > 0. In
// double the cross product lies within 2^-52 of the exact one, the rounded
// one within 2^-24 (or 2^-149 where it underflows), and the dot adds a few
// more 2^-53: a double dot beyond that bound, clear of underflow, has the
// sign of the extended one. The rest, and cross products that would overflow
// a float, take the extended route.
bool FacesAway(const TVector4& P0, const TVector4& P1, const TVector4& P2) {
  constexpr double kErrorShare = 0x1p-22;
  constexpr double kUnderflow = 0x1p-140, kRoundedUnderflow = 0x1p-149;
  constexpr double kFloatLimit = 0x1p127;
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

// Scale x V / Z + Centre at extended precision, rounded to 32 bits. In double
// the product and the quotient err by 2^-53 of the quotient each and the sum
// by 2^-53 of itself; while the quotient is at most five times the result
// that stays within eleven ulps of it, and RoundsLikeExact decides.
float ProjectAxis(double Scale, float V, float Z, float Centre) {
  constexpr double kMaxCancellation = 5.0;
  const double quotient = Scale * V / Z;
  const double sum = quotient + Centre;
  if (std::fabs(quotient) <= kMaxCancellation * std::fabs(sum) && RoundsLikeExact(sum))
    return static_cast<float>(sum);
  return Round32(static_cast<TExtended>(Scale) * V / Z + Centre);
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
  if (Mesh.Normals.Count() != vertices || Mesh.FaceCentres.Count() != faces ||
      v + Footprint(vertices) > kMaxVertices || f + Footprint(faces) > kMaxFaces)
    return;
  // Faces first: a bad index rejects the instance before anything counts.
  for (std::int32_t k = 0; k < faces; ++k) {
    TSceneFace& face = FFaces[static_cast<std::size_t>(f + k)];
    const TFluxFace& source = *Mesh.Faces.Items(k);
    for (int i = 0; i < 3; ++i) {
      const std::int32_t index = source.Indices[i];
      if (index < 0 || index >= vertices) return;
      face.V[i] = index + v;
    }
    face.Visible = false;
  }
  TransformVectors(Mesh.Vertices.Data(), FWorldVertices.get() + v, (vertices + 1) / 2, World);
  TransformVectors(Mesh.FaceCentres.Data(), FFaceCentres.get() + f, (faces + 1) / 2, World);
  // Normals turn with the rotation and scale only; the angle test divides by
  // their length, so they are not renormalised.
  FNormalMatrix.LoadRotation(World);
  TransformVectors(Mesh.Normals.Data(), FNormals.get() + v, (vertices + 1) / 2,
                   FNormalMatrix.Matrix());
  std::fill_n(FColors.get() + v, vertices, Color);
  FVertexCount += vertices;
  FFaceCount += faces;
}

void TFluxScene::Transform(const TMatrix4& View) {
  if (FVertexCount < 1 || FFaceCount < 1) return;
  TransformVectors(FWorldVertices.get(), FViewVertices.get(), (FVertexCount + 1) / 2, View);
  TransformVectors(FFaceCentres.get(), FFaceCentres.get(), (FFaceCount + 1) / 2, View);
  CullBackFaces();
  CullNear();
  ComputeLighting();
}

// The camera sits at the view-space origin: a face stays when its normal
// (P1 - P0) x (P2 - P0) does not point away from it, which in this
// left-handed space keeps faces that run clockwise as the viewer sees them.
void TFluxScene::CullBackFaces() {
  for (std::int32_t k = 0; k < FFaceCount; ++k) {
    TSceneFace& face = FFaces[static_cast<std::size_t>(k)];
    face.Visible = !FacesAway(FViewVertices[static_cast<std::size_t>(face.V[0])],
                              FViewVertices[static_cast<std::size_t>(face.V[1])],
                              FViewVertices[static_cast<std::size_t>(face.V[2])]);
  }
}

// No triangle is clipped at the near plane: a face with any vertex at Z <= 1
// disappears whole.
void TFluxScene::CullNear() {
  for (std::int32_t k = 0; k < FFaceCount; ++k) {
    TSceneFace& face = FFaces[static_cast<std::size_t>(k)];
    if (!face.Visible) continue;
    float zMin = FViewVertices[static_cast<std::size_t>(face.V[2])].Z;
    zMin = std::min(zMin, FViewVertices[static_cast<std::size_t>(face.V[0])].Z);
    zMin = std::min(zMin, FViewVertices[static_cast<std::size_t>(face.V[1])].Z);
    face.Visible = zMin > kNearZ;
  }
}

void TFluxScene::MarkUsedVertices() {
  std::fill_n(FUsed.get(), FVertexCount, false);
  for (std::int32_t k = 0; k < FFaceCount; ++k) {
    const TSceneFace& face = FFaces[static_cast<std::size_t>(k)];
    if (face.Visible)
      for (std::int32_t index : face.V) FUsed[static_cast<std::size_t>(index)] = true;
  }
}

// World space: world positions and normals against world-space lights. Only
// vertices of visible faces are lit; the others keep their material colour.
void TFluxScene::ComputeLighting() {
  MarkUsedVertices();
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
  bool ordered = true;
  FSortCount = 0;
  for (std::int32_t k = 0; k < FFaceCount; ++k)
    if (FFaces[static_cast<std::size_t>(k)].Visible) {
      const float key = FFaceCentres[static_cast<std::size_t>(k)].Z;
      ordered = ordered && !std::isnan(key);
      FSortList[static_cast<std::size_t>(FSortCount++)] = TSortEntry{k, key};
    }
  if (FSortCount < 2) return;
  if (ordered) {
    RadixSort();
    if (!EqualKeysMayOverlap()) return;
    // The radix sort moved the entries: put them back as the quicksort
    // expects them.
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < FFaceCount; ++k)
      if (FFaces[static_cast<std::size_t>(k)].Visible)
        FSortList[static_cast<std::size_t>(n++)] = TSortEntry{k, FFaceCentres[static_cast<std::size_t>(k)].Z};
  }
  QuickSort(0, FSortCount - 1);
}

namespace {
constexpr int kRadixBits = 8;
constexpr int kRadixPasses = 32 / kRadixBits;
constexpr std::uint32_t kRadixMask = (1u << kRadixBits) - 1;
constexpr std::uint32_t kSignBit = 0x80000000u;

// A float's bits turned so that unsigned order is the float order (-0
// just before +0): negatives flipped whole, positives by the sign.
std::uint32_t SortableBits(float Key) {
  std::uint32_t bits;
  std::memcpy(&bits, &Key, sizeof bits);
  return (bits & kSignBit) ? ~bits : bits | kSignBit;
}
}  // namespace

// Least significant digit first, stable; a digit that all keys share is
// skipped.
void TFluxScene::RadixSort() {
  const auto n = static_cast<std::size_t>(FSortCount);
  std::uint32_t counts[kRadixPasses][1u << kRadixBits] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t bits = SortableBits(FSortList[i].Key);
    for (int pass = 0; pass < kRadixPasses; ++pass) ++counts[pass][(bits >> (pass * kRadixBits)) & kRadixMask];
  }
  for (int pass = 0; pass < kRadixPasses; ++pass) {
    const int shift = pass * kRadixBits;
    std::uint32_t(&count)[1u << kRadixBits] = counts[pass];
    if (count[(SortableBits(FSortList[0].Key) >> shift) & kRadixMask] == n) continue;
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) at += std::exchange(c, at);
    for (std::size_t i = 0; i < n; ++i) {
      const TSortEntry entry = FSortList[i];
      FSortSpare[count[(SortableBits(entry.Key) >> shift) & kRadixMask]++] = entry;
    }
    std::swap(FSortList, FSortSpare);
  }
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
  TDrawn run[kLongestRun];
  for (std::int32_t first = 0, next = 1; next <= FSortCount; ++next) {
    if (next < FSortCount &&
        FSortList[static_cast<std::size_t>(next)].Key == FSortList[static_cast<std::size_t>(first)].Key)
      continue;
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
  while (L < R) {
    std::int32_t i = L, j = R;
    const float pivot = FSortList[static_cast<std::size_t>(L + (R - L) / 2)].Key;
    do {
      while (FSortList[static_cast<std::size_t>(i)].Key < pivot) ++i;
      while (pivot < FSortList[static_cast<std::size_t>(j)].Key) --j;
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

// FieldOfView is used as radians: 45.0 gives cot(22.5) = 1.7925909869...
// Vertices in front of Z = 1 keep their view-space X and Y (no visible face
// uses them); screen Y grows downwards.
void TFluxScene::Project(const TPoint2& Centre) {
  const double focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(FieldOfView) * 0.5L));
  const double sx = static_cast<double>(static_cast<TExtended>(focal) * AspectRatio * Centre.X);
  const double sy = static_cast<double>(-static_cast<TExtended>(focal) * Centre.Y);
  for (std::int32_t i = 0; i < FVertexCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    TVector4& v = FViewVertices[at];
    if (!(v.Z >= kNearZ)) continue;
    v.X = ProjectAxis(sx, v.X, v.Z, Centre.X);
    v.Y = ProjectAxis(sy, v.Y, v.Z, Centre.Y);
    // Each vertex is shared by several faces: converted for the filler once.
    if (FUsed[at]) FFixedVertices[at] = FixVertex(v.X, v.Y, FColors[at]);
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
