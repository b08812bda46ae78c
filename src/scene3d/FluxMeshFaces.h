// Triangles of a mesh: three zero-based vertex indices and three carried
// values, 24 bytes, the same in a mesh record and in memory. A face is front
// facing when V0, V1, V2 run clockwise as the viewer sees them.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/StreamEx.h"

struct TFluxFace {
  std::int32_t Indices[3] = {};
  std::uint32_t Extra[3] = {};  // carried, never read
};

static_assert(sizeof(TFluxFace) == 24, "a face is stored as 24 bytes");

// Length is exactly the number of faces.
class TFluxMeshFaces {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FFaces.size()); }
  // Neither checks the range.
  TFluxFace GetFace(std::int32_t Index) const { return FFaces[static_cast<std::size_t>(Index)]; }
  TFluxFace* Items(std::int32_t Index) { return &FFaces[static_cast<std::size_t>(Index)]; }
  const TFluxFace* Items(std::int32_t Index) const { return &FFaces[static_cast<std::size_t>(Index)]; }
  std::int32_t Add(const TFluxFace& Face);
  void Clear() { FFaces.clear(); }
  // An int32 count, then that many 24-byte faces; a count the stream cannot
  // hold throws EStreamReadError before anything is resized.
  void LoadFromStream(TStreamEx& Stream);

private:
  std::vector<TFluxFace> FFaces;
};
