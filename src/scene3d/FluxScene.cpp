#include "scene3d/FluxScene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "raster/EmuSurface.h"
#include "scene3d/FluxTriangles.h"

namespace {
constexpr float kNearZ = 1.0f;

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
      FFaces(std::make_unique<TSceneFace[]>(kMaxFaces)) {}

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
    const TVector4& p0 = FViewVertices[static_cast<std::size_t>(face.V[0])];
    const TVector4& p1 = FViewVertices[static_cast<std::size_t>(face.V[1])];
    const TVector4& p2 = FViewVertices[static_cast<std::size_t>(face.V[2])];
    const TVector4 normal = Vec4Cross(Vec4Sub(p2, p0), Vec4Sub(p2, p1));
    face.Visible = !(Vec4Dot(p2, normal) > 0.0f);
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
  for (std::int32_t i = 0; i < FVertexCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (FUsed[at]) FColors[at] = ShadeVertex(Lights, FWorldVertices[at], FNormals[at], FColors[at]);
  }
}

void TFluxScene::Render(TEmuSurface& Dest) {
  SortFaces();
  Project(Point2(Dest.Width() * 0.5, Dest.Height() * 0.5));
  const TRect clip{std::max(ClipRect.Left, 0), std::max(ClipRect.Top, 0), std::min(ClipRect.Right, Dest.Width()),
                   std::min(ClipRect.Bottom, Dest.Height())};
  SetTriangleTarget(Dest.Bits(), Dest.Pitch(), clip);
  DrawFaces();
}

// Only faces that survived culling are sorted: the others would be skipped
// when drawing, and leaving them out halves the sort.
void TFluxScene::SortFaces() {
  FSortCount = 0;
  for (std::int32_t k = 0; k < FFaceCount; ++k)
    if (FFaces[static_cast<std::size_t>(k)].Visible)
      FSortList[static_cast<std::size_t>(FSortCount++)] = TSortEntry{k, FFaceCentres[static_cast<std::size_t>(k)].Z};
  if (FSortCount > 1) QuickSort(0, FSortCount - 1);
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
    TVector4& v = FViewVertices[static_cast<std::size_t>(i)];
    if (!(v.Z >= kNearZ)) continue;
    v.X = Round32(static_cast<TExtended>(sx) * v.X / v.Z + Centre.X);
    v.Y = Round32(static_cast<TExtended>(sy) * v.Y / v.Z + Centre.Y);
  }
}

// Farthest centre first; the scene hands the filler V2, V1, V0, which turns a
// clockwise front face into the counter-clockwise order it fills.
void TFluxScene::DrawFaces() {
  for (std::int32_t k = FSortCount - 1; k >= 0; --k) {
    const TSceneFace& face = FFaces[static_cast<std::size_t>(FSortList[static_cast<std::size_t>(k)].FaceIndex)];
    const auto vertex = [&](int i) -> const TVector4& { return FViewVertices[static_cast<std::size_t>(face.V[i])]; };
    const auto color = [&](int i) { return FColors[static_cast<std::size_t>(face.V[i])]; };
    DrawShadedTriangle(XYZ(vertex(2)), color(2), XYZ(vertex(1)), color(1), XYZ(vertex(0)), color(0));
  }
}
