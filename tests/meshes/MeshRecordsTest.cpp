// The generated mesh records as the demo loads them: keys and order, the
// loader's view of the bytes, closure, outward winding and normals, and the
// sizes the scenes rely on.
#include "MeshChecks.h"
#include "MeshRecords.h"
#include "scene3d/FluxMeshes4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

using meshcheck::TStoredMesh;
using meshes::TVec3;

const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& Records() {
  static const auto R = BuildMeshRecords();
  return R;
}

// Every record read back through the demo's own mesh loader.
const std::map<std::string, TStoredMesh>& Loaded() {
  static const std::map<std::string, TStoredMesh> Meshes = [] {
    std::map<std::string, TStoredMesh> M;
    for (const auto& [Key, Bytes] : Records()) {
      TMemoryStreamEx S;
      S.Write(Bytes.data(), Bytes.size());
      S.Rewind();
      TFluxMesh Mesh;
      if (!Mesh.LoadFromStream(S)) throw std::runtime_error("cannot load " + Key);
      M[Key] = meshcheck::FromLoaded(Mesh);
    }
    return M;
  }();
  return Meshes;
}

const TStoredMesh& Mesh(const std::string& Key) { return Loaded().at(Key); }

TEST(MeshRecords, KeysInLoadOrder) {
  const std::vector<std::string> Expected = {"sphere50.mesh", "hedra50.mesh", "letterQ.mesh",      "letterU.mesh",
                                             "letterI.mesh",  "letterL.mesh", "letter9.mesh",      "chamfer50.mesh",
                                             "torus60.mesh",  "knot60.mesh",  "lightknot100.mesh", "mediumknot100.mesh",
                                             "ring50.mesh",   "chain40.mesh", "pinion20.mesh",     "pinion40.mesh"};
  ASSERT_EQ(Records().size(), Expected.size());
  for (std::size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(Records()[I].first, Expected[I]);
}

TEST(MeshRecords, LoadWholeWithTheInvariantsTheScenesTrust) {
  for (const auto& [Key, Bytes] : Records()) {
    SCOPED_TRACE(Key);
    TMemoryStreamEx S;
    S.Write(Bytes.data(), Bytes.size());
    S.Rewind();
    TFluxMesh Mesh;
    ASSERT_TRUE(Mesh.LoadFromStream(S));
    EXPECT_EQ(S.Position(), Bytes.size());  // nothing left over
    EXPECT_GT(Mesh.Faces.Count(), 0);
    EXPECT_EQ(Mesh.Normals.Count(), Mesh.Vertices.Count());
    EXPECT_EQ(Mesh.FaceCentres.Count(), Mesh.Faces.Count());
    EXPECT_EQ(Mesh.Points2D.Count(), 0);
    EXPECT_EQ(Mesh.ExtraVectors.Count(), 0);
    for (std::int32_t F = 0; F < Mesh.Faces.Count(); ++F) {
      const TFluxFace Face = Mesh.Faces.GetFace(F);
      TVec3 Sum{};
      for (const std::int32_t I : Face.Indices) {
        ASSERT_TRUE(I >= 0 && I < Mesh.Vertices.Count());
        const TVector3 V = Mesh.Vertices.GetItem(I);
        Sum = Sum + TVec3{V.X, V.Y, V.Z};
      }
      const TVector3 C = Mesh.FaceCentres.GetItem(F);
      ASSERT_NEAR(C.X, Sum.X / 3, 1e-4);
      ASSERT_NEAR(C.Y, Sum.Y / 3, 1e-4);
      ASSERT_NEAR(C.Z, Sum.Z / 3, 1e-4);
    }
    TFluxMesh4 Prepared("");
    Prepared.ConvertFrom(Mesh);
    EXPECT_EQ(Prepared.Vertices.Count(), Mesh.Vertices.Count());
    EXPECT_EQ(Prepared.Faces.Count(), Mesh.Faces.Count());
  }
}

TEST(MeshRecords, EveryMeshIsClosedAndFacesOutward) {
  for (const auto& [Key, M] : Loaded()) {
    SCOPED_TRACE(Key);
    EXPECT_EQ(meshcheck::ClosureFault(M), "");
    EXPECT_EQ(meshcheck::FacesAgainstNormals(M), 0);
    EXPECT_GT(meshcheck::SignedVolume6(M), 0);
    for (const TVec3& N : M.Normals) ASSERT_NEAR(meshes::Length(N), 1.0, 1e-6);
    // A step off a face along its own direction lands outside the solid,
    // which also catches parts that run through each other.
    const std::size_t Stride = std::max<std::size_t>(1, M.Faces.size() / 150);
    for (std::size_t F = 0; F < M.Faces.size(); F += Stride) {
      const auto& T = M.Faces[F];
      const TVec3 N = meshes::Normalized(
          meshes::Cross(M.Positions[T[1]] - M.Positions[T[0]], M.Positions[T[2]] - M.Positions[T[0]]));
      ASSERT_FALSE(meshcheck::Inside(M, M.Centres[F] + N * 0.05)) << "face " << F;
      ASSERT_TRUE(meshcheck::Inside(M, M.Centres[F] - N * 0.05)) << "face " << F;
    }
  }
}

TEST(MeshRecords, SmoothWhereRoundAndSplitAlongHardEdges) {
  const auto Shared = [](const TStoredMesh& M) {
    std::set<std::tuple<double, double, double>> Distinct;
    for (const TVec3& P : M.Positions) Distinct.insert({P.X, P.Y, P.Z});
    return Distinct.size() < M.Positions.size();
  };
  const auto FaceNormal = [](const TStoredMesh& M, const std::array<int, 3>& T) {
    return meshes::Normalized(
        meshes::Cross(M.Positions[T[1]] - M.Positions[T[0]], M.Positions[T[2]] - M.Positions[T[0]]));
  };
  for (const char* Key : {"sphere50.mesh", "hedra50.mesh", "torus60.mesh", "knot60.mesh", "lightknot100.mesh",
                          "mediumknot100.mesh", "ring50.mesh", "chain40.mesh"})
    EXPECT_FALSE(Shared(Mesh(Key))) << Key;
  // Every facet of the cube is flat-shaded.
  const TStoredMesh& Cube = Mesh("chamfer50.mesh");
  for (const auto& T : Cube.Faces)
    for (const int V : T) ASSERT_LT(meshes::Length(Cube.Normals[V] - FaceNormal(Cube, T)), 1e-6);
  // Letters and wheels: flat caps, split from their side walls.
  for (const char* Key : {"letterQ.mesh", "letterU.mesh", "letterI.mesh", "letterL.mesh", "letter9.mesh",
                          "pinion20.mesh", "pinion40.mesh"}) {
    SCOPED_TRACE(Key);
    const TStoredMesh& M = Mesh(Key);
    const bool Wheel = Key[0] == 'p';  // the wheels' axis is Y, the letters' Z
    EXPECT_TRUE(Shared(M));
    int Caps = 0;
    for (const auto& T : M.Faces) {
      const TVec3 N = FaceNormal(M, T);
      if (std::abs(Wheel ? N.Y : N.Z) < 1 - 1e-9) continue;
      ++Caps;
      for (const int V : T) ASSERT_LT(meshes::Length(M.Normals[V] - N), 1e-6);
    }
    EXPECT_GT(Caps, 0);
  }
}

TEST(MeshRecords, BoxesTheScenesRelyOn) {
  // Half extents along X, Y, Z around the origin, and how closely they hold.
  struct TCase {
    const char* Key;
    TVec3 Half;
    double Tolerance;
  };
  const TCase Cases[] = {
      {"sphere50.mesh", {50, 50, 50}, 0.01},
      {"hedra50.mesh", {50, 50, 50}, 1.0},
      {"chamfer50.mesh", {50, 50, 50}, 0.01},
      {"chain40.mesh", {70, 39, 12}, 0.01},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    const meshcheck::TBox B = meshcheck::Bounds(Mesh(C.Key).Positions);
    EXPECT_NEAR(B.Max.X, C.Half.X, C.Tolerance);
    EXPECT_NEAR(B.Max.Y, C.Half.Y, C.Tolerance);
    EXPECT_NEAR(B.Max.Z, C.Half.Z, C.Tolerance);
    EXPECT_NEAR(B.Min.X, -C.Half.X, C.Tolerance);
    EXPECT_NEAR(B.Min.Y, -C.Half.Y, C.Tolerance);
    EXPECT_NEAR(B.Min.Z, -C.Half.Z, C.Tolerance);
  }
}

TEST(MeshRecords, RoundMeshesHaveTheirRadiusAboutTheirAxis) {
  // Axis 1 = Y, 2 = Z; outer radius about it and half length along it.
  struct TCase {
    const char* Key;
    int Axis;
    double Radius, HalfLength, Tolerance;
  };
  const TCase Cases[] = {
      {"torus60.mesh", 2, 60, 18, 0.01},
      {"ring50.mesh", 2, 54, 4, 0.01},
      {"knot60.mesh", 2, 60, 25, 0.5},
      {"lightknot100.mesh", 2, 98, 36, 0.5},
      {"mediumknot100.mesh", 2, 100, 40, 0.5},
      {"pinion20.mesh", 1, 28.33 + 2.83, 15, 0.05},
      {"pinion40.mesh", 1, 56.67 + 2.83, 15, 0.05},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    double Radius = 0, Low = 0, High = 0;
    for (const TVec3& P : Mesh(C.Key).Positions) {
      const double Along = C.Axis == 1 ? P.Y : P.Z;
      Radius = std::max(Radius, C.Axis == 1 ? std::hypot(P.X, P.Z) : std::hypot(P.X, P.Y));
      Low = std::min(Low, Along);
      High = std::max(High, Along);
    }
    EXPECT_NEAR(Radius, C.Radius, C.Tolerance);
    EXPECT_NEAR(High, C.HalfLength, C.Tolerance);
    EXPECT_NEAR(Low, -C.HalfLength, C.Tolerance);
  }
}

TEST(MeshRecords, LettersStandOnTheBaselineFacingTheViewer) {
  for (const char* Key : {"letterQ.mesh", "letterU.mesh", "letterI.mesh", "letterL.mesh", "letter9.mesh"}) {
    SCOPED_TRACE(Key);
    const meshcheck::TBox B = meshcheck::Bounds(Mesh(Key).Positions);
    EXPECT_NEAR(B.Max.X, -B.Min.X, 1e-3);
    EXPECT_GT(B.Max.X - B.Min.X, 15);
    EXPECT_LT(B.Max.X - B.Min.X, 110);
    EXPECT_NEAR(B.Max.Y, 50, 2);  // cap height; round letters overshoot a little
    EXPECT_LE(B.Min.Y, -48);
    EXPECT_GE(B.Min.Y, -80);  // the Q's tail hangs below the baseline
    EXPECT_EQ(B.Min.Z, -10);
    EXPECT_EQ(B.Max.Z, 10);
  }
  // The counters are holes right through; the I is solid at its middle.
  EXPECT_FALSE(meshcheck::Inside(Mesh("letterQ.mesh"), {0, 0, 0}));
  EXPECT_FALSE(meshcheck::Inside(Mesh("letter9.mesh"), {0, 20, 0}));
  EXPECT_TRUE(meshcheck::Inside(Mesh("letterI.mesh"), {0, 0, 0}));
}

TEST(MeshRecords, StarCloudsAreDenseAndEven) {
  for (const char* Key : {"sphere50.mesh", "hedra50.mesh"}) {
    SCOPED_TRACE(Key);
    std::set<std::tuple<double, double, double>> Distinct;
    for (const TVec3& P : Mesh(Key).Positions) Distinct.insert({P.X, P.Y, P.Z});
    EXPECT_GE(Distinct.size(), 300u);
    EXPECT_LE(Distinct.size(), 2000u);
    // No direction is far from a star.
    for (int I = 0; I < 200; ++I) {
      const double Z = 1 - 2 * (I + 0.5) / 200, A = I * 2.399963;
      const TVec3 D{std::sqrt(1 - Z * Z) * std::cos(A), Z, std::sqrt(1 - Z * Z) * std::sin(A)};
      double Best = -1;
      for (const TVec3& P : Mesh(Key).Positions) Best = std::max(Best, meshes::Dot(D, meshes::Normalized(P)));
      ASSERT_GT(Best, std::cos(10 * std::acos(-1.0) / 180)) << "direction " << I;
    }
  }
}

TEST(MeshRecords, ManyInstancesFitTheScene) {
  constexpr std::size_t kSceneCapacity = 65535;  // vertices and faces between two clears, less a spare
  const auto Fits = [&](std::initializer_list<std::pair<const char*, std::size_t>> Instances) {
    std::size_t V = 0, F = 0;
    for (const auto& [Key, N] : Instances) {
      V += N * Mesh(Key).Positions.size();
      F += N * Mesh(Key).Faces.size();
    }
    return V < kSceneCapacity && F < kSceneCapacity;
  };
  EXPECT_TRUE(Fits({{"ring50.mesh", 20}}));
  EXPECT_TRUE(Fits({{"chain40.mesh", 20}}));
  EXPECT_TRUE(Fits({{"pinion20.mesh", 2}, {"pinion40.mesh", 2}}));
  for (const auto& [Key, M] : Loaded()) EXPECT_TRUE(Fits({{Key.c_str(), 1}})) << Key;
}

TEST(MeshRecords, NeighbouringChainLinksThreadThroughEachOther) {
  // Two links as the intro lays them out in mesh units: 90 apart along X,
  // the second rolled a quarter turn about X.
  const TStoredMesh& A = Mesh("chain40.mesh");
  TStoredMesh B = A;
  for (TVec3& P : B.Positions) P = {P.X + 90, -P.Z, P.Y};
  const meshcheck::TBox BoxA = meshcheck::Bounds(A.Positions), BoxB = meshcheck::Bounds(B.Positions);
  EXPECT_GT(BoxA.Max.X - BoxB.Min.X, 2 * 12);  // overlap along the chain: more than a wire's thickness
  for (const TVec3& P : B.Positions) ASSERT_FALSE(meshcheck::Inside(A, P));
  for (const TVec3& P : A.Positions) ASSERT_FALSE(meshcheck::Inside(B, P));
}

}  // namespace
