// The painter's scene, once a frame: Clear, AddMesh per instance, Transform
// (view, culling, lighting), Render (depth sort, projection, Gouraud fill).
// Buffers are fixed at construction; what does not fit them is not added.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/EmuTypeDef.h"
#include "scene3d/FluxLights.h"
#include "scene3d/FluxMatrix.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/FluxTriangles.h"

class TEmuSurface;

class TFluxScene {
public:
  // Vertices and faces between two Clear calls, counting every instance and
  // the spare element the pairwise transform touches.
  static constexpr std::int32_t kMaxVertices = 65536;
  static constexpr std::int32_t kMaxFaces = 65536;

  TFluxScene();
  TFluxScene(const TFluxScene&) = delete;
  TFluxScene& operator=(const TFluxScene&) = delete;

  void Clear();
  // Color is the material colour of every vertex, a stored pixel. Skipped
  // when the buffers cannot hold the instance, when Normals or FaceCentres do
  // not match Vertices or Faces in count, or when a face index is out of range.
  void AddMesh(const TFluxMesh4& Mesh, const TMatrix4& World, std::uint32_t Color);
  // View transform, culling and lighting; run once per fill.
  void Transform(const TMatrix4& View);
  // Draws into Dest within ClipRect and Dest's own size; run once per fill.
  void Render(TEmuSurface& Dest);

  std::int32_t VertexCount() const { return FVertexCount; }
  std::int32_t FaceCount() const { return FFaceCount; }
  // View space after Transform; X and Y on screen after Render.
  const TVector4& ViewVertex(std::int32_t Index) const { return FViewVertices[static_cast<std::size_t>(Index)]; }
  // Material colour after AddMesh, lit after Transform.
  std::uint32_t VertexColor(std::int32_t Index) const { return FColors[static_cast<std::size_t>(Index)]; }
  bool FaceVisible(std::int32_t Index) const { return FFaces[static_cast<std::size_t>(Index)].Visible; }

  double FieldOfView = 45.0;  // taken as radians by the projection
  double AspectRatio = 1.0;
  TRect ClipRect{0, 0, 160, 100};
  TFluxLights Lights;

private:
  struct TSceneFace {
    std::int32_t V[3];  // scene-wide vertex indices
    bool Visible;
  };
  // The depth key is copied next to the face index, 8 bytes to move, its
  // float bits turned so that unsigned order is the float order.
  struct TSortEntry {
    std::int32_t FaceIndex;
    std::uint32_t Key;
  };

  // Visibility, the used vertices and the list of visible faces, in one pass.
  void CullFaces();
  void ComputeLighting();
  void SortFaces();
  static constexpr int kRadixBits = 8;
  bool RadixSort();
  template <int Passes>
  bool RadixPasses(std::uint32_t Least);
  bool EqualKeysMayOverlap() const;
  void QuickSort(std::int32_t L, std::int32_t R);
  void Project(const TPoint2& Centre);
  void DrawFaces();

  std::unique_ptr<TVector4[]> FWorldVertices;
  std::unique_ptr<TVector4[]> FViewVertices;
  std::unique_ptr<TVector4[]> FNormals;
  std::unique_ptr<std::uint32_t[]> FColors;
  std::unique_ptr<bool[]> FUsed;
  std::int32_t FVertexCount = 0;
  std::unique_ptr<TVector4[]> FFaceCentres;
  std::unique_ptr<TSortEntry[]> FSortList;
  std::unique_ptr<TSortEntry[]> FSortSpare;  // the radix sort's other half
  std::int32_t FSortCount = 0;               // visible faces, after Transform
  std::unique_ptr<TSceneFace[]> FFaces;
  std::int32_t FFaceCount = 0;
  std::unique_ptr<TFixedVertex[]> FFixedVertices;  // used vertices, after Project
  TFluxMatrix FNormalMatrix;
};
