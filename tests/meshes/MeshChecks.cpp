#include "MeshChecks.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace meshcheck {
namespace {

using TKey = std::tuple<double, double, double>;

}  // namespace

TStoredMesh FromLoaded(const TFluxMesh& Mesh) {
  const auto Vec = [](const TVector3& V) { return TVec3{V.X, V.Y, V.Z}; };
  TStoredMesh S;
  for (std::int32_t I = 0; I < Mesh.Vertices.Count(); ++I) S.Positions.push_back(Vec(Mesh.Vertices.GetItem(I)));
  for (std::int32_t I = 0; I < Mesh.Normals.Count(); ++I) S.Normals.push_back(Vec(Mesh.Normals.GetItem(I)));
  for (std::int32_t I = 0; I < Mesh.FaceCentres.Count(); ++I) S.Centres.push_back(Vec(Mesh.FaceCentres.GetItem(I)));
  for (std::int32_t I = 0; I < Mesh.Faces.Count(); ++I) {
    const TFluxFace F = Mesh.Faces.GetFace(I);
    S.Faces.push_back({F.Indices[0], F.Indices[1], F.Indices[2]});
  }
  return S;
}

std::string ClosureFault(const TStoredMesh& Mesh) {
  std::map<TKey, int> Weld;
  std::vector<int> Id;
  for (const TVec3& P : Mesh.Positions)
    Id.push_back(Weld.emplace(TKey{P.X, P.Y, P.Z}, static_cast<int>(Weld.size())).first->second);
  std::map<std::pair<int, int>, int> Directed;
  for (const auto& F : Mesh.Faces)
    for (int K = 0; K < 3; ++K) {
      const int A = Id[F[K]], B = Id[F[(K + 1) % 3]];
      if (A == B) return "face with a repeated corner";
      ++Directed[{A, B}];
    }
  for (const auto& [Edge, Count] : Directed) {
    if (Count != 1) return "edge used " + std::to_string(Count) + " times in one direction";
    const auto Back = Directed.find({Edge.second, Edge.first});
    if (Back == Directed.end()) return "edge without an opposite";
  }
  return {};
}

int FacesAgainstNormals(const TStoredMesh& Mesh) {
  int Bad = 0;
  for (const auto& F : Mesh.Faces) {
    const TVec3 N =
        meshes::Cross(Mesh.Positions[F[1]] - Mesh.Positions[F[0]], Mesh.Positions[F[2]] - Mesh.Positions[F[0]]);
    for (int K = 0; K < 3; ++K)
      if (meshes::Dot(N, Mesh.Normals[F[K]]) <= 0) {
        ++Bad;
        break;
      }
  }
  return Bad;
}

// Sums the tetrahedra from the origin to each face. With corners at the origin and 1 along each
// axis, the slanted face gives 1 and the others 0: 6 x 1/6.
double SignedVolume6(const TStoredMesh& Mesh) {
  double Sum = 0;
  for (const auto& F : Mesh.Faces)
    Sum += meshes::Dot(Mesh.Positions[F[0]], meshes::Cross(Mesh.Positions[F[1]], Mesh.Positions[F[2]]));
  return Sum;
}

bool Inside(const TStoredMesh& Mesh, TVec3 P) {
  // An irrational-looking direction keeps the ray off edges and vertices.
  const TVec3 D = meshes::Normalized({0.5773, 0.6123, 0.5402});
  int Crossings = 0;
  for (const auto& F : Mesh.Faces) {
    const TVec3 A = Mesh.Positions[F[0]], E1 = Mesh.Positions[F[1]] - A, E2 = Mesh.Positions[F[2]] - A;
    const TVec3 H = meshes::Cross(D, E2);
    const double Det = meshes::Dot(E1, H);
    if (std::abs(Det) < 1e-12) continue;
    const TVec3 S = P - A;
    const double U = meshes::Dot(S, H) / Det;
    if (U < 0 || U > 1) continue;
    const TVec3 Q = meshes::Cross(S, E1);
    const double V = meshes::Dot(D, Q) / Det;
    if (V < 0 || U + V > 1) continue;
    // Only crossings ahead of P count, since the ray runs one way.
    if (meshes::Dot(E2, Q) / Det > 0) ++Crossings;
  }
  return Crossings % 2 == 1;
}

TBox Bounds(const std::vector<TVec3>& Points) {
  const double Inf = std::numeric_limits<double>::infinity();
  // The first point replaces these; an empty list leaves Min above Max.
  TBox B{{Inf, Inf, Inf}, {-Inf, -Inf, -Inf}};
  for (const TVec3& P : Points) {
    B.Min = {std::min(B.Min.X, P.X), std::min(B.Min.Y, P.Y), std::min(B.Min.Z, P.Z)};
    B.Max = {std::max(B.Max.X, P.X), std::max(B.Max.Y, P.Y), std::max(B.Max.Z, P.Z)};
  }
  return B;
}

}  // namespace meshcheck
