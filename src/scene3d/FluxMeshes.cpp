/*
 * Fills a mesh from one stream, turning a failed read or allocation into false.
 */
#include "scene3d/FluxMeshes.h"

#include <new>

bool TFluxMesh::LoadFromStream(TStreamEx& Stream) {
  try {
    // No section records its offset, so only this order finds each one.
    Vertices.LoadFromStream(Stream);
    Normals.LoadFromStream(Stream);
    Points2D.LoadFromStream(Stream);
    ExtraVectors.LoadFromStream(Stream);
    FaceCentres.LoadFromStream(Stream);
    Faces.LoadFromStream(Stream);
    return true;
  } catch (const EStreamReadError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
