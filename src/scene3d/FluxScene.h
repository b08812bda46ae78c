// The painter's scene, once a frame: Clear, AddMesh per instance, Transform
// (view, culling, lighting), Render (depth sort, projection, Gouraud fill).
// Buffers are fixed at construction; what does not fit them is not added.
// Scenes may share one workspace of buffers when they draw one at a time: the
// scene that cleared it last holds it, and one that no longer holds it
// counts nothing and draws nothing until its next Clear.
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

  struct TWorkspace;
  // Allocates the buffers of kMaxVertices and kMaxFaces entries.
  static std::shared_ptr<TWorkspace> NewWorkspace();

  TFluxScene();  // with a workspace of its own
  explicit TFluxScene(std::shared_ptr<TWorkspace> Workspace);
  ~TFluxScene();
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

  // Zero while another scene holds the workspace.
  std::int32_t VertexCount() const;
  std::int32_t FaceCount() const;
  // View space after Transform; X and Y on screen after Render.
  const TVector4& ViewVertex(std::int32_t Index) const;
  // Material colour after AddMesh, lit after Transform.
  std::uint32_t VertexColor(std::int32_t Index) const;
  bool FaceVisible(std::int32_t Index) const;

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

  bool Holds() const;
  // Taken back, empty, when another scene cleared the workspace since.
  void Reclaim();

  std::shared_ptr<TWorkspace> FWork;
  std::int32_t FVertexCount = 0;
  std::int32_t FFaceCount = 0;
  std::int32_t FSortCount = 0;  // visible faces, after Transform
  TFluxMatrix FNormalMatrix;
};
