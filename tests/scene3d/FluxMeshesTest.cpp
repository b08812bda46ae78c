/*
 * Checks the loading of a mesh record from a stream, its conversion to four-component vectors and
 * the library that holds converted meshes. SmallRecord builds one valid record of 128 bytes, which
 * the failure tests then cut short or give a wrong count. A load has to read the sections in their
 * fixed order, because each count tells where the next one starts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/StreamEx.h"
#include "scene3d/FluxMeshes.h"
#include "scene3d/FluxMeshes4.h"

namespace {

void WriteFloats(TStreamEx& S, std::initializer_list<float> Values) {
  for (float v : Values) S.Write(&v, sizeof v);
}

// Two vertices, one face; every section distinct so that a swapped or
// skipped section shows.
TMemoryStreamEx SmallRecord() {
  // Each section is a 32-bit count followed by its elements: 12 bytes for a vector, 8 for a 2D
  // point and 24 for a face, which has three indices and then three extra values.
  TMemoryStreamEx s;
  WriteInt32(s, 2);
  WriteFloats(s, {1, 2, 3, 4, 5, 6});
  WriteInt32(s, 2);
  WriteFloats(s, {0, 0, -1, 0, 1, 0});
  WriteInt32(s, 1);
  WriteFloats(s, {0.5f, 0.25f});
  WriteInt32(s, 1);
  WriteFloats(s, {7, 8, 9});
  WriteInt32(s, 1);
  WriteFloats(s, {2.5f, 3.5f, 4.5f});
  WriteInt32(s, 1);
  for (std::int32_t v : {1, 0, 1, 11, 12, 13}) WriteInt32(s, v);
  s.Rewind();
  return s;
}

// Takes the record by value, so the caller's stream is left alone. Size must not exceed the
// record's length.
TMemoryStreamEx Truncated(TMemoryStreamEx Source, std::size_t Size) {
  TMemoryStreamEx s;
  s.Write(Source.Bytes(), Size);
  s.Rewind();
  return s;
}

TEST(FluxMesh, LoadsEverySectionInOrder) {
  TMemoryStreamEx s = SmallRecord();
  const std::uint64_t size = s.Size();
  // The record comes back rewound, and writing without this seek would overwrite its first count.
  s.Seek(size);
  WriteInt32(s, 0x7777);  // trailing bytes are ignored
  s.Rewind();
  TFluxMesh mesh;
  ASSERT_TRUE(mesh.LoadFromStream(s));
  // Loading stops right after the last face, so that whatever follows in the stream can be read
  // next.
  EXPECT_EQ(s.Position(), size);
  EXPECT_EQ(mesh.Vertices.Count(), 2);
  EXPECT_EQ(mesh.Vertices.GetItem(1), (TVector3{4, 5, 6}));
  EXPECT_EQ(mesh.Normals.GetItem(0), (TVector3{0, 0, -1}));
  EXPECT_EQ(*mesh.Points2D.Items(0), Point2(0.5f, 0.25f));
  EXPECT_EQ(mesh.ExtraVectors.GetItem(0), (TVector3{7, 8, 9}));
  EXPECT_EQ(mesh.FaceCentres.GetItem(0), (TVector3{2.5f, 3.5f, 4.5f}));
  ASSERT_EQ(mesh.Faces.Count(), 1);
  EXPECT_EQ(mesh.Faces.GetFace(0).Indices[0], 1);
  EXPECT_EQ(mesh.Faces.GetFace(0).Indices[2], 1);
  EXPECT_EQ(mesh.Faces.GetFace(0).Extra[2], 13u);
}

TEST(FluxMesh, TwentyFourZeroBytesAreAnEmptyMesh) {
  TMemoryStreamEx s;
  for (int i = 0; i < 6; ++i) WriteInt32(s, 0);
  s.Rewind();
  TFluxMesh mesh;
  EXPECT_TRUE(mesh.LoadFromStream(s));
  EXPECT_EQ(mesh.Vertices.Count() + mesh.Normals.Count() + mesh.FaceCentres.Count() + mesh.Faces.Count(), 0);
}

TEST(FluxMesh, ShortRecordsFail) {
  const std::size_t full = static_cast<std::size_t>(SmallRecord().Size());
  // The cuts fall before and inside the first count, inside the normals' count at 30, just before
  // the face count at 100, inside the face at 115, and one byte before the end.
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{30}, full - 24 - 4, full - 13, full - 1}) {
    TMemoryStreamEx s = Truncated(SmallRecord(), size);
    TFluxMesh mesh;
    EXPECT_FALSE(mesh.LoadFromStream(s)) << size;
  }
}

TEST(FluxMesh, BadCountsFailBeforeAnythingIsReserved) {
  struct Case {
    const char* Name;
    std::size_t Offset;  // of the count to overwrite
    std::int32_t Count;
  } cases[] = {
      {"negative vertices", 0, -2},
      {"absurd vertices", 0, 0x10000000},
      {"negative points", 4 + 24 + 4 + 24, -1},
      {"absurd faces", 4 + 24 + 4 + 24 + 4 + 8 + 4 + 12 + 4 + 12, INT32_MAX},
      {"faces one too many", 4 + 24 + 4 + 24 + 4 + 8 + 4 + 12 + 4 + 12, 2},
  };
  for (const Case& c : cases) {
    // Writing after the seek replaces four bytes in place, and the length stays the same. A face
    // count of 2 therefore asks for 48 bytes where 24 remain.
    TMemoryStreamEx s = SmallRecord();
    s.Seek(c.Offset);
    WriteInt32(s, c.Count);
    s.Rewind();
    TFluxMesh mesh;
    EXPECT_FALSE(mesh.LoadFromStream(s)) << c.Name;
    // A count must be checked against the data before memory is set aside for it, so even the
    // absurd one leaves no more than the 512 entries of a small list.
    EXPECT_LE(mesh.Vertices.Capacity(), 512) << c.Name;
    // The points list stays empty when loading fails at the vertices or at its own negative count.
    // With a bad face count its one point has already been loaded, hence 512.
    EXPECT_EQ(mesh.Points2D.Capacity(), c.Offset == 0 ? 0 : (c.Count < 0 ? 0 : 512)) << c.Name;
    EXPECT_EQ(mesh.Faces.Count(), 0) << c.Name;
  }
}

TEST(FluxMesh4, ConvertFromGivesWOneEverywhereAndCopiesFacesWhole) {
  TMemoryStreamEx s = SmallRecord();
  TFluxMesh mesh;
  ASSERT_TRUE(mesh.LoadFromStream(s));
  TFluxMesh4 mesh4("cube");
  mesh4.Vertices.Add(Vector4(9, 9, 9));  // refilled, not appended to
  mesh4.ConvertFrom(mesh);
  EXPECT_EQ(mesh4.Name, "cube");
  EXPECT_EQ(mesh4.Vertices.Count(), 2);
  EXPECT_EQ(*mesh4.Vertices.Items(1), (TVector4{4, 5, 6, 1}));
  EXPECT_EQ(*mesh4.Normals.Items(0), (TVector4{0, 0, -1, 1}));
  // Normals get a W of 1 too, just like positions.
  EXPECT_EQ(*mesh4.Normals.Items(1), (TVector4{0, 1, 0, 1}));
  EXPECT_EQ(*mesh4.ExtraVectors.Items(0), (TVector4{7, 8, 9, 1}));
  EXPECT_EQ(*mesh4.FaceCentres.Items(0), (TVector4{2.5f, 3.5f, 4.5f, 1}));
  EXPECT_EQ(*mesh4.Points2D.Items(0), Point2(0.5f, 0.25f));
  ASSERT_EQ(mesh4.Faces.Count(), 1);
  EXPECT_EQ(mesh4.Faces.GetFace(0).Indices[0], 1);
  EXPECT_EQ(mesh4.Faces.GetFace(0).Extra[0], 11u);
}

TEST(FluxMeshes4, AddressesMeshesByIndexOnly) {
  TFluxMeshes4 library;
  EXPECT_EQ(library.Items(0), nullptr);
  // Add returns the index of the new mesh, AddNew the mesh itself.
  EXPECT_EQ(library.Add("a"), 0);
  TFluxMesh4* b = library.AddNew("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name, "b");
  EXPECT_EQ(library.Count(), 2);
  EXPECT_EQ(library.Items(1), b);
  // An index outside the list gives null instead of failing, on an empty library as well, so
  // callers have to test the result.
  EXPECT_EQ(library.Items(-1), nullptr);
  EXPECT_EQ(library.Items(2), nullptr);
  library.Clear();
  EXPECT_EQ(library.Count(), 0);
  EXPECT_EQ(library.Items(0), nullptr);
}

}  // namespace
