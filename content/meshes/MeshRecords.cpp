#include "MeshRecords.h"

#include "Extrude.h"
#include "Gears.h"
#include "Glyphs.h"
#include "Shapes.h"

#include <limits>

namespace meshes {
namespace {

constexpr double kLetterHeight = 100;  // cap height; the baseline sits at -kLetterHeight / 2
constexpr double kLetterDepth = 20;
constexpr double kLetterStep = 3;  // longest piece of a flattened curve
constexpr double kLetterHardTurn = 0.6;

TMeshBuilder BuildLetter(const std::string& FontFile, char Character) {
  TGlyphOutline Glyph = LoadGlyphOutline(FontFile, Character, kLetterStep / kLetterHeight);
  const double Scale = kLetterHeight / Glyph.CapHeight;
  double MinX = std::numeric_limits<double>::infinity(), MaxX = -MinX;
  for (const TGlyphRegion& R : Glyph.Regions)
    for (const TVec2& P : R.Outer) {
      MinX = std::min(MinX, P.X);
      MaxX = std::max(MaxX, P.X);
    }
  const double MidX = (MinX + MaxX) / 2;
  const auto Place = [&](TLoop& L) {
    for (TVec2& P : L) P = {(P.X - MidX) * Scale, P.Y * Scale - kLetterHeight / 2};
  };
  TMeshBuilder Mesh;
  const double Z = kLetterDepth / 2;
  for (TGlyphRegion& R : Glyph.Regions) {
    Place(R.Outer);
    for (TLoop& H : R.Holes) Place(H);
    AddWall(Mesh, R.Outer, -Z, Z, kLetterHardTurn);
    std::vector<TVec2> Points(R.Outer);
    for (const TLoop& H : R.Holes) {
      AddWall(Mesh, H, -Z, Z, kLetterHardTurn);
      Points.insert(Points.end(), H.begin(), H.end());
    }
    const TTriangles2 Face = TriangulateRegion(R.Outer, R.Holes);
    AddCap(Mesh, Points, Face, -Z, false);  // the front, towards the viewer
    AddCap(Mesh, Points, Face, Z, true);
  }
  return Mesh;
}

}  // namespace

// Outer sizes: a torus reaches centre circle + tube (42 + 18 = 60, ring 50 + 4);
// a knot reaches Major + Swing + Tube (35 + 15 + 10 = 60, 62 + 30 + 6 = 98,
// 60 + 28 + 12 = 100), and its strands' centres keep 30 to 36 apart, so the
// tubes clear each other by at least 10. The ring's 1024 faces and the
// link's 1152 leave room for twenty of each in one scene.
std::vector<TNamedMesh> BuildMeshes(const std::string& FontFile) {
  std::vector<TNamedMesh> M;
  M.push_back({"sphere50.mesh", BuildRingSphere(50, 24)});
  M.push_back({"hedra50.mesh", BuildGeodesicSphere(50, 3)});
  for (char C : {'Q', 'U', 'I', 'L', '9'}) M.push_back({std::string("letter") + C + ".mesh", BuildLetter(FontFile, C)});
  M.push_back({"chamfer50.mesh", BuildChamferCube(50, 12)});
  M.push_back({"torus60.mesh", BuildTorus(42, 18, 48, 24)});
  M.push_back({"knot60.mesh", BuildTorusKnot(2, 3, 35, 15, 10, 144, 8)});
  M.push_back({"lightknot100.mesh", BuildTorusKnot(3, 5, 62, 30, 6, 320, 8)});
  M.push_back({"mediumknot100.mesh", BuildTorusKnot(2, 5, 60, 28, 12, 256, 12)});
  M.push_back({"ring50.mesh", BuildTorus(50, 4, 24, 8)});
  // Inside length 92, wire radius 12: neighbours 90 apart pass through each other.
  M.push_back({"chain40.mesh", BuildChainLink(31, 27, 12, 28, 8)});
  M.push_back({"pinion20.mesh", BuildGear(PinionShape(20))});
  M.push_back({"pinion40.mesh", BuildGear(PinionShape(40))});
  return M;
}

}  // namespace meshes

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> BuildMeshRecords() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Records;
  for (const meshes::TNamedMesh& M : meshes::BuildMeshes()) Records.emplace_back(M.Key, M.Mesh.Record());
  return Records;
}
