// Geometry checks shared by the mesh tests, on a mesh as the demo's loader
// reads it from its record; positions are welded by exact value for the
// closure check.
#pragma once

#include "MeshBuilder.h"
#include "scene3d/FluxMeshes.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace meshcheck {

using meshes::TVec3;

struct TStoredMesh {
  std::vector<TVec3> Positions, Normals, Centres;
  std::vector<std::array<int, 3>> Faces;
};

TStoredMesh FromLoaded(const TFluxMesh& Mesh);

// Empty when every edge between welded positions is used exactly once in
// each direction; otherwise a description of the first fault.
std::string ClosureFault(const TStoredMesh& Mesh);

// Faces whose corner normals disagree with the direction the face looks.
int FacesAgainstNormals(const TStoredMesh& Mesh);

// 6 x the enclosed volume; positive when the faces look outward.
double SignedVolume6(const TStoredMesh& Mesh);

// Parity of a ray's crossings: whether P lies inside the closed mesh.
bool Inside(const TStoredMesh& Mesh, TVec3 P);

struct TBox {
  TVec3 Min, Max;
};
TBox Bounds(const std::vector<TVec3>& Points);

}  // namespace meshcheck
