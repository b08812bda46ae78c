#include "MeshBuilder.h"

#include <cmath>

namespace meshes {

double Dot(TVec3 A, TVec3 B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }

TVec3 Cross(TVec3 A, TVec3 B) { return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X}; }

double Length(TVec3 A) { return std::sqrt(Dot(A, A)); }

TVec3 Normalized(TVec3 A) {
  const double L = Length(A);
  // A zero-length vector stays zero, which avoids dividing by zero.
  return L > 0 ? A * (1.0 / L) : TVec3{};
}

int TMeshBuilder::AddVertex(TVec3 Position, TVec3 Normal) {
  FPositions.push_back(Position);
  FNormals.push_back(Normalized(Normal));
  return static_cast<int>(FPositions.size()) - 1;
}

void TMeshBuilder::AddQuad(int A, int B, int C, int D) {
  AddTriangle(A, B, C);
  AddTriangle(A, C, D);
}

void TMeshBuilder::AddFlatPolygon(const std::vector<TVec3>& Corners) {
  TVec3 Normal{};
  // Each cross product is twice a fan triangle's area along its normal, so slivers barely sway the
  // sum. Writing I + 1 < size keeps an empty list from wrapping below zero.
  for (std::size_t I = 1; I + 1 < Corners.size(); ++I)
    Normal = Normal + Cross(Corners[I] - Corners[0], Corners[I + 1] - Corners[0]);
  const int First = static_cast<int>(FPositions.size());
  for (const TVec3& C : Corners) AddVertex(C, Normal);
  for (int I = 1; I + 1 < static_cast<int>(Corners.size()); ++I) AddTriangle(First, First + I, First + I + 1);
}

void TMeshBuilder::Transform(const double Linear[3][3]) {
  auto Apply = [&](TVec3 V) {
    return TVec3{Linear[0][0] * V.X + Linear[0][1] * V.Y + Linear[0][2] * V.Z,
                 Linear[1][0] * V.X + Linear[1][1] * V.Y + Linear[1][2] * V.Z,
                 Linear[2][0] * V.X + Linear[2][1] * V.Y + Linear[2][2] * V.Z};
  };
  for (TVec3& P : FPositions) P = Apply(P);
  // Renormalising takes a uniform scale back out: scaling (0, 0, 1) by 2 gives (0, 0, 2), stored
  // as (0, 0, 1).
  for (TVec3& N : FNormals) N = Normalized(Apply(N));
}

namespace {

class TRecordWriter {
public:
  void Int(std::int32_t V) { Raw(&V, sizeof V); }
  void Float(double V) {
    const float F = static_cast<float>(V);
    Raw(&F, sizeof F);
  }
  void Vec(TVec3 V) {
    Float(V.X);
    Float(V.Y);
    Float(V.Z);
  }
  std::vector<std::uint8_t> Bytes;

private:
  // The record is little-endian, as is every machine we build on.
  void Raw(const void* P, std::size_t N) {
    const auto* B = static_cast<const std::uint8_t*>(P);
    Bytes.insert(Bytes.end(), B, B + N);
  }
};

TVec3 Stored(TVec3 V) { return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)}; }

}  // namespace

std::vector<std::uint8_t> TMeshBuilder::Record() const {
  static_assert(sizeof(float) == 4 && sizeof(std::int32_t) == 4);
  TRecordWriter W;
  const auto Count = [](const auto& List) { return static_cast<std::int32_t>(List.size()); };
  W.Int(Count(FPositions));
  for (const TVec3& P : FPositions) W.Vec(P);
  W.Int(Count(FNormals));
  for (const TVec3& N : FNormals) W.Vec(N);
  W.Int(0);  // 2D points
  W.Int(0);  // extra vectors
  W.Int(Count(FTriangles));
  for (const TTriangle& T : FTriangles)
    W.Vec((Stored(FPositions[T.V0]) + Stored(FPositions[T.V1]) + Stored(FPositions[T.V2])) * (1.0 / 3.0));
  W.Int(Count(FTriangles));
  for (const TTriangle& T : FTriangles) {
    W.Int(T.V0);
    W.Int(T.V1);
    W.Int(T.V2);
    for (int Extra = 0; Extra < 3; ++Extra) W.Int(0);
  }
  // Bytes is a member of a local, which a plain return would copy.
  return std::move(W.Bytes);
}

}  // namespace meshes
