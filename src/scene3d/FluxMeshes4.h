// Meshes prepared for the batch transform (4D vectors, W = 1, aligned lists)
// and the library that holds them by index in the order of adding. Count and
// index consistency is the data's promise; the scene checks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/FluxMeshFaces.h"
#include "scene3d/FluxMeshes.h"
#include "scene3d/VectorLists.h"
#include "scene3d/Vectors4.h"

class TFluxMesh4 {
public:
  explicit TFluxMesh4(std::string AName) : Name(std::move(AName)) {}
  TFluxMesh4(const TFluxMesh4&) = delete;
  TFluxMesh4& operator=(const TFluxMesh4&) = delete;

  // Refills all six lists from Mesh, every vector with W = 1.
  void ConvertFrom(const TFluxMesh& Mesh);

  std::string Name;
  TVectors4 Vertices;
  TVectors4 Normals;
  TPoints2 Points2D;
  TVectors4 ExtraVectors;
  TVectors4 FaceCentres;
  TFluxMeshFaces Faces;
};

class TFluxMeshes4 {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FMeshes.size()); }
  // Null when Index is outside 0 .. Count - 1.
  TFluxMesh4* Items(std::int32_t Index) const;
  // Appends an empty mesh with that name; returns its index.
  std::int32_t Add(const std::string& Name);
  TFluxMesh4* AddNew(const std::string& Name);
  void Clear() { FMeshes.clear(); }

private:
  std::vector<std::unique_ptr<TFluxMesh4>> FMeshes;
};

// The process-wide mesh library; created and freed by the start-up code.
extern TFluxMeshes4* FluxMeshes;
