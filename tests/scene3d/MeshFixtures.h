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
  auto mesh = std::make_unique<TFluxMesh4>("fixture");
  if (Normals.empty()) Normals.assign(Vertices.size(), TVector3{0, 0, -1});
  for (const TVector3& v : Vertices) mesh->Vertices.Add(Vec4FromVec3(v));
  for (const TVector3& n : Normals) mesh->Normals.Add(Vec4FromVec3(n));
  for (const TFaceIndices& f : Faces) {
    TVector3 c{};
    for (int i : f) {
      if (i < 0 || i >= static_cast<int>(Vertices.size())) continue;  // a deliberately bad face
      c.X += Vertices[static_cast<std::size_t>(i)].X / 3;
      c.Y += Vertices[static_cast<std::size_t>(i)].Y / 3;
      c.Z += Vertices[static_cast<std::size_t>(i)].Z / 3;
    }
    mesh->FaceCentres.Add(Vec4FromVec3(c));
    TFluxFace face;
    for (int i = 0; i < 3; ++i) face.Indices[i] = f[static_cast<std::size_t>(i)];
    mesh->Faces.Add(face);
  }
  return mesh;
}

// Slices x (Stacks - 1) x 2 faces: 20 x 11 gives 400.
inline std::unique_ptr<TFluxMesh4> MakeSphere(int Slices, int Stacks, float Radius) {
  std::vector<TVector3> vertices{{0, Radius, 0}};
  for (int j = 1; j < Stacks; ++j) {
    const double theta = std::numbers::pi * j / Stacks;
    for (int i = 0; i < Slices; ++i) {
      const double phi = 2 * std::numbers::pi * i / Slices;
      vertices.push_back(Vector3(static_cast<float>(Radius * std::sin(theta) * std::cos(phi)),
                                 static_cast<float>(Radius * std::cos(theta)),
                                 static_cast<float>(Radius * std::sin(theta) * std::sin(phi))));
    }
  }
  vertices.push_back({0, -Radius, 0});
  const int bottom = static_cast<int>(vertices.size()) - 1;
  const auto ring = [&](int j, int i) { return 1 + (j - 1) * Slices + (i % Slices); };

  std::vector<TFaceIndices> faces;
  const auto add = [&](int a, int b, int c) {
    // Flip to make the face's normal point away from the centre.
    const TVector3 &p0 = vertices[static_cast<std::size_t>(a)], &p1 = vertices[static_cast<std::size_t>(b)],
                   &p2 = vertices[static_cast<std::size_t>(c)];
    const TVector3 n = Vec3Cross(Vec3Sub(p1, p0), Vec3Sub(p2, p0));
    faces.push_back(Vec3Dot(n, p0) >= 0 ? TFaceIndices{a, b, c} : TFaceIndices{a, c, b});
  };
  for (int i = 0; i < Slices; ++i) {
    add(0, ring(1, i), ring(1, i + 1));
    for (int j = 1; j < Stacks - 1; ++j) {
      add(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1));
      add(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1));
    }
    add(bottom, ring(Stacks - 1, i + 1), ring(Stacks - 1, i));
  }
  std::vector<TVector3> normals;
  for (const TVector3& v : vertices) normals.push_back(Vec3Normalize(v));
  return MakeMesh(vertices, faces, normals);
}
