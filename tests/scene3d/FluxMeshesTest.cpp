#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/StreamEx.h"
#include "scene3d/FluxMeshes.h"
#include "scene3d/FluxMeshes4.h"

namespace {

void WriteFloats(TStreamEx& S, std::initializer_list<float> Values) {
  for (float V : Values) S.Write(&V, sizeof V);
}

// Two vertices, one face; every section distinct so that a swapped or
// skipped section shows.
TMemoryStreamEx SmallRecord() {
  TMemoryStreamEx S;
  WriteInt32(S, 2);
  WriteFloats(S, {1, 2, 3, 4, 5, 6});
  WriteInt32(S, 2);
  WriteFloats(S, {0, 0, -1, 0, 1, 0});
  WriteInt32(S, 1);
  WriteFloats(S, {0.5f, 0.25f});
  WriteInt32(S, 1);
  WriteFloats(S, {7, 8, 9});
  WriteInt32(S, 1);
  WriteFloats(S, {2.5f, 3.5f, 4.5f});
  WriteInt32(S, 1);
  for (std::int32_t V : {1, 0, 1, 11, 12, 13}) WriteInt32(S, V);
  S.Rewind();
  return S;
}

TMemoryStreamEx Truncated(TMemoryStreamEx Source, std::size_t Size) {
  TMemoryStreamEx S;
  S.Write(Source.Bytes(), Size);
  S.Rewind();
  return S;
}

TEST(FluxMesh, LoadsEverySectionInOrder) {
  TMemoryStreamEx S = SmallRecord();
  const std::uint64_t Size = S.Size();
  S.Seek(Size);
  WriteInt32(S, 0x7777);  // trailing bytes are ignored
  S.Rewind();
  TFluxMesh Mesh;
  ASSERT_TRUE(Mesh.LoadFromStream(S));
  EXPECT_EQ(S.Position(), Size);
  EXPECT_EQ(Mesh.Vertices.Count(), 2);
  EXPECT_EQ(Mesh.Vertices.GetItem(1), (TVector3{4, 5, 6}));
  EXPECT_EQ(Mesh.Normals.GetItem(0), (TVector3{0, 0, -1}));
  EXPECT_EQ(*Mesh.Points2D.Items(0), Point2(0.5f, 0.25f));
  EXPECT_EQ(Mesh.ExtraVectors.GetItem(0), (TVector3{7, 8, 9}));
  EXPECT_EQ(Mesh.FaceCentres.GetItem(0), (TVector3{2.5f, 3.5f, 4.5f}));
  ASSERT_EQ(Mesh.Faces.Count(), 1);
  EXPECT_EQ(Mesh.Faces.GetFace(0).Indices[0], 1);
  EXPECT_EQ(Mesh.Faces.GetFace(0).Indices[2], 1);
  EXPECT_EQ(Mesh.Faces.GetFace(0).Extra[2], 13u);
}

TEST(FluxMesh, TwentyFourZeroBytesAreAnEmptyMesh) {
  TMemoryStreamEx S;
  for (int I = 0; I < 6; ++I) WriteInt32(S, 0);
  S.Rewind();
  TFluxMesh Mesh;
  EXPECT_TRUE(Mesh.LoadFromStream(S));
  EXPECT_EQ(Mesh.Vertices.Count() + Mesh.Normals.Count() + Mesh.FaceCentres.Count() + Mesh.Faces.Count(), 0);
}

TEST(FluxMesh, ShortRecordsFail) {
  const std::size_t Full = static_cast<std::size_t>(SmallRecord().Size());
  for (std::size_t Size : {std::size_t{0}, std::size_t{3}, std::size_t{30}, Full - 24 - 4, Full - 13, Full - 1}) {
    TMemoryStreamEx S = Truncated(SmallRecord(), Size);
    TFluxMesh Mesh;
    EXPECT_FALSE(Mesh.LoadFromStream(S)) << Size;
  }
}

TEST(FluxMesh, BadCountsFailBeforeAnythingIsReserved) {
  struct Case {
    const char* Name;
    std::size_t Offset;  // of the count to overwrite
    std::int32_t Count;
  } Cases[] = {
      {"negative vertices", 0, -2},
      {"absurd vertices", 0, 0x10000000},
      {"negative points", 4 + 24 + 4 + 24, -1},
      {"absurd faces", 4 + 24 + 4 + 24 + 4 + 8 + 4 + 12 + 4 + 12, INT32_MAX},
      {"faces one too many", 4 + 24 + 4 + 24 + 4 + 8 + 4 + 12 + 4 + 12, 2},
  };
  for (const Case& C : Cases) {
    TMemoryStreamEx S = SmallRecord();
    S.Seek(C.Offset);
    WriteInt32(S, C.Count);
    S.Rewind();
    TFluxMesh Mesh;
    EXPECT_FALSE(Mesh.LoadFromStream(S)) << C.Name;
    EXPECT_LE(Mesh.Vertices.Capacity(), 512) << C.Name;
    EXPECT_EQ(Mesh.Points2D.Capacity(), C.Offset == 0 ? 0 : (C.Count < 0 ? 0 : 512)) << C.Name;
    EXPECT_EQ(Mesh.Faces.Count(), 0) << C.Name;
  }
}

TEST(FluxMesh4, ConvertFromGivesWOneEverywhereAndCopiesFacesWhole) {
  TMemoryStreamEx S = SmallRecord();
  TFluxMesh Mesh;
  ASSERT_TRUE(Mesh.LoadFromStream(S));
  TFluxMesh4 Mesh4("cube");
  Mesh4.Vertices.Add(Vector4(9, 9, 9));  // refilled, not appended to
  Mesh4.ConvertFrom(Mesh);
  EXPECT_EQ(Mesh4.Name, "cube");
  EXPECT_EQ(Mesh4.Vertices.Count(), 2);
  EXPECT_EQ(*Mesh4.Vertices.Items(1), (TVector4{4, 5, 6, 1}));
  EXPECT_EQ(*Mesh4.Normals.Items(0), (TVector4{0, 0, -1, 1}));
  EXPECT_EQ(*Mesh4.Normals.Items(1), (TVector4{0, 1, 0, 1}));
  EXPECT_EQ(*Mesh4.ExtraVectors.Items(0), (TVector4{7, 8, 9, 1}));
  EXPECT_EQ(*Mesh4.FaceCentres.Items(0), (TVector4{2.5f, 3.5f, 4.5f, 1}));
  EXPECT_EQ(*Mesh4.Points2D.Items(0), Point2(0.5f, 0.25f));
  ASSERT_EQ(Mesh4.Faces.Count(), 1);
  EXPECT_EQ(Mesh4.Faces.GetFace(0).Indices[0], 1);
  EXPECT_EQ(Mesh4.Faces.GetFace(0).Extra[0], 11u);
}

TEST(FluxMeshes4, AddressesMeshesByIndexOnly) {
  TFluxMeshes4 Library;
  EXPECT_EQ(Library.Items(0), nullptr);
  EXPECT_EQ(Library.Add("a"), 0);
  TFluxMesh4* B = Library.AddNew("b");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Name, "b");
  EXPECT_EQ(Library.Count(), 2);
  EXPECT_EQ(Library.Items(1), B);
  EXPECT_EQ(Library.Items(-1), nullptr);
  EXPECT_EQ(Library.Items(2), nullptr);
  Library.Clear();
  EXPECT_EQ(Library.Count(), 0);
  EXPECT_EQ(Library.Items(0), nullptr);
}

}  // namespace
