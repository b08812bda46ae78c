#include "scene3d/FluxMeshFaces.h"

#include "scene3d/VectorLists.h"

std::int32_t TFluxMeshFaces::Add(const TFluxFace& Face) {
  FFaces.push_back(Face);
  return Count() - 1;
}

void TFluxMeshFaces::LoadFromStream(TStreamEx& Stream) {
  const std::int32_t N = ReadElementCount(Stream, sizeof(TFluxFace));
  FFaces.resize(static_cast<std::size_t>(N));
  if (N > 0) Stream.ReadBuffer(FFaces.data(), FFaces.size() * sizeof(TFluxFace));
}
