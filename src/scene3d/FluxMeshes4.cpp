#include "scene3d/FluxMeshes4.h"

TFluxMeshes4* FluxMeshes = nullptr;

namespace {
void ConvertVectors(const TVectors3& Source, TVectors4& Dest) {
  Dest.Clear();
  Dest.Reserve(Source.Count());
  for (std::int32_t I = 0; I < Source.Count(); ++I) Dest.Add(Vec4FromVec3(Source.GetItem(I)));
}
}  // namespace

void TFluxMesh4::ConvertFrom(const TFluxMesh& Mesh) {
  ConvertVectors(Mesh.Vertices, Vertices);
  ConvertVectors(Mesh.Normals, Normals);
  Points2D.Clear();
  Points2D.Reserve(Mesh.Points2D.Count());
  for (std::int32_t I = 0; I < Mesh.Points2D.Count(); ++I) Points2D.Add(*Mesh.Points2D.Items(I));
  ConvertVectors(Mesh.ExtraVectors, ExtraVectors);
  ConvertVectors(Mesh.FaceCentres, FaceCentres);
  Faces.Clear();
  for (std::int32_t I = 0; I < Mesh.Faces.Count(); ++I) Faces.Add(Mesh.Faces.GetFace(I));
}

TFluxMesh4* TFluxMeshes4::Items(std::int32_t Index) const {
  // Testing the sign before the cast matters: -1 would become a huge subscript.
  return Index >= 0 && Index < Count() ? FMeshes[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TFluxMeshes4::Add(const std::string& Name) {
  FMeshes.push_back(std::make_unique<TFluxMesh4>(Name));
  return Count() - 1;
}

// The pointer survives later additions, since a growing vector moves only the unique_ptrs; Clear
// destroys the mesh.
TFluxMesh4* TFluxMeshes4::AddNew(const std::string& Name) { return Items(Add(Name)); }
