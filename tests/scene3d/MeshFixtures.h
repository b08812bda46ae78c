// Meshes built in code for the scene's tests, benchmark and picture: closed,
// front faces clockwise as seen from outside, that is (P1 - P0) x (P2 - P0)
// points outwards; normals along the position, centres at the centroids.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "scene3d/FluxMeshes4.h"

using TFaceIndices = std::array<int, 3>;

// Normals default to (0, 0, -1): facing a camera that looks along +Z.
inline std::unique_ptr<TFluxMesh4> MakeMesh(const std::vector<TVector3>& Vertices,
                                            const std::vector<TFaceIndices>& Faces,
                                            std::vector<TVector3> Normals = {}) {
  auto Mesh = std::make_unique<TFluxMesh4>("fixture");
  if (Normals.empty()) Normals.assign(Vertices.size(), TVector3{0, 0, -1});
  for (const TVector3& V : Vertices) Mesh->Vertices.Add(Vec4FromVec3(V));
  for (const TVector3& N : Normals) Mesh->Normals.Add(Vec4FromVec3(N));
  for (const TFaceIndices& F : Faces) {
    TVector3 C{};
    for (int I : F) {
      if (I < 0 || I >= static_cast<int>(Vertices.size())) continue;  // a deliberately bad face
      C.X += Vertices[static_cast<std::size_t>(I)].X / 3;
      C.Y += Vertices[static_cast<std::size_t>(I)].Y / 3;
      C.Z += Vertices[static_cast<std::size_t>(I)].Z / 3;
    }
    Mesh->FaceCentres.Add(Vec4FromVec3(C));
    TFluxFace Face;
    for (int I = 0; I < 3; ++I) Face.Indices[I] = F[static_cast<std::size_t>(I)];
    Mesh->Faces.Add(Face);
  }
  return Mesh;
}

// Slices x (Stacks - 1) x 2 faces: 20 x 11 gives 400.
inline std::unique_ptr<TFluxMesh4> MakeSphere(int Slices, int Stacks, float Radius) {
  std::vector<TVector3> Vertices{{0, Radius, 0}};
  for (int J = 1; J < Stacks; ++J) {
    const double Theta = std::numbers::pi * J / Stacks;
    for (int I = 0; I < Slices; ++I) {
      const double Phi = 2 * std::numbers::pi * I / Slices;
      Vertices.push_back(Vector3(static_cast<float>(Radius * std::sin(Theta) * std::cos(Phi)),
                                 static_cast<float>(Radius * std::cos(Theta)),
                                 static_cast<float>(Radius * std::sin(Theta) * std::sin(Phi))));
    }
  }
  Vertices.push_back({0, -Radius, 0});
  const int Bottom = static_cast<int>(Vertices.size()) - 1;
  const auto Ring = [&](int J, int I) { return 1 + (J - 1) * Slices + (I % Slices); };

  std::vector<TFaceIndices> Faces;
  const auto Add = [&](int A, int B, int C) {
    // Flip to make the face's normal point away from the centre.
    const TVector3 &P0 = Vertices[static_cast<std::size_t>(A)], &P1 = Vertices[static_cast<std::size_t>(B)],
                   &P2 = Vertices[static_cast<std::size_t>(C)];
    const TVector3 N = Vec3Cross(Vec3Sub(P1, P0), Vec3Sub(P2, P0));
    Faces.push_back(Vec3Dot(N, P0) >= 0 ? TFaceIndices{A, B, C} : TFaceIndices{A, C, B});
  };
  for (int I = 0; I < Slices; ++I) {
    Add(0, Ring(1, I), Ring(1, I + 1));
    for (int J = 1; J < Stacks - 1; ++J) {
      Add(Ring(J, I), Ring(J + 1, I), Ring(J + 1, I + 1));
      Add(Ring(J, I), Ring(J + 1, I + 1), Ring(J, I + 1));
    }
    Add(Bottom, Ring(Stacks - 1, I + 1), Ring(Stacks - 1, I));
  }
  std::vector<TVector3> Normals;
  for (const TVector3& V : Vertices) Normals.push_back(Vec3Normalize(V));
  return MakeMesh(Vertices, Faces, Normals);
}
