// Mesh under construction: positions, per-vertex normals and triangles whose
// corners run so that (V1 - V0) x (V2 - V0) points out of the solid. Split
// vertices (hard edges) are plain duplicates at bit-identical positions.
#pragma once

#include <cstdint>
#include <vector>

namespace meshes {

struct TVec3 {
  double X = 0, Y = 0, Z = 0;
};

inline TVec3 operator+(TVec3 A, TVec3 B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline TVec3 operator-(TVec3 A, TVec3 B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
inline TVec3 operator*(TVec3 A, double K) { return {A.X * K, A.Y * K, A.Z * K}; }
double Dot(TVec3 A, TVec3 B);
TVec3 Cross(TVec3 A, TVec3 B);
double Length(TVec3 A);
TVec3 Normalized(TVec3 A);

struct TTriangle {
  int V0, V1, V2;
};

class TMeshBuilder {
public:
  int AddVertex(TVec3 Position, TVec3 Normal);
  void AddTriangle(int A, int B, int C) { FTriangles.push_back({A, B, C}); }
  // A, B, C, D in outward order; split along A-C.
  void AddQuad(int A, int B, int C, int D);
  // Convex planar polygon with one flat normal, fanned from its first corner.
  void AddFlatPolygon(const std::vector<TVec3>& Corners);
  // Maps every position and normal; Linear must be a rotation or a positive
  // uniform scale so that winding and normal directions survive.
  void Transform(const double Linear[3][3]);

  const std::vector<TVec3>& Positions() const { return FPositions; }
  const std::vector<TVec3>& Normals() const { return FNormals; }
  const std::vector<TTriangle>& Triangles() const { return FTriangles; }

  // The archive record: vertices, normals, no 2D points, no extra vectors,
  // face centroids, faces (three indices and three zero words each).
  std::vector<std::uint8_t> Record() const;

private:
  std::vector<TVec3> FPositions;
  std::vector<TVec3> FNormals;
  std::vector<TTriangle> FTriangles;
};

}  // namespace meshes
