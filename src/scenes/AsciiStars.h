// A cloud of stars: mesh vertices transformed, projected onto the 80 x 50
// console grid and written straight into the console cells as depth-shaded
// glyphs (nearest brightest). Refilled every frame: Clear, AddMesh per mesh,
// Transform, Render. Needs the global Console while rendering.
#pragma once

#include <cstdint>
#include <memory>

#include "scene3d/FluxMeshes4.h"
#include "scene3d/Matrices4.h"

class TStarScene {
public:
  static constexpr std::int32_t kCapacity = 8192;

  TStarScene();
  TStarScene(const TStarScene&) = delete;
  TStarScene& operator=(const TStarScene&) = delete;

  void Clear() { FVertexCount = 0; }
  // A mesh that would pass the capacity is left out whole.
  void AddMesh(const TFluxMesh4& Mesh, const TMatrix4& World);
  void Transform(const TMatrix4& View);
  void Render();

  std::int32_t VertexCount() const { return FVertexCount; }
  // After Render: the view-space vertices with X and Y projected onto the grid.
  const TVector4* ViewVertices() const { return FViewVertices.get(); }

  double FieldOfView = 45.0;  // taken as radians by the projection
  double AspectRatio = 1.0;
  double Density = 1.0;  // share of the vertex list drawn, from its start

private:
  void Project();

  // One spare element each: the pairwise transform touches the one after an
  // odd count.
  std::unique_ptr<TVector4[]> FSourceVertices;
  std::unique_ptr<TVector4[]> FViewVertices;
  std::int32_t FVertexCount = 0;
  float FNearest = 0.0f;
  float FFarthest = 0.0f;
};
