// A mesh exactly as a ".mesh" record holds it: six sections back to back,
// each an int32 count and its elements (vertices, normals, 2D points, extra
// vectors, face centres, faces), little-endian, no header.
#pragma once

#include <cstddef>

#include "archive/StreamEx.h"
#include "scene3d/FluxMeshFaces.h"
#include "scene3d/VectorLists.h"
#include "scene3d/Vectors3.h"

// The largest mesh record read: some 50 times our largest mesh (290 KB).
inline constexpr std::size_t kMaxMeshBytes = 16 << 20;

class TFluxMesh {
public:
  TVectors3 Vertices;
  TVectors3 Normals;       // one per vertex
  TPoints2 Points2D;       // carried, never read
  TVectors3 ExtraVectors;  // carried, never read
  TVectors3 FaceCentres;   // one per face: its depth-sort key
  TFluxMeshFaces Faces;

  // Reads the six sections from the stream's position. False when the record
  // ends early or a count is negative or larger than the rest of the record
  // can hold (checked before anything is reserved); the lists read before the
  // failure keep what they read. Bytes after the last face are left unread.
  [[nodiscard]] bool LoadFromStream(TStreamEx& Stream);
};
