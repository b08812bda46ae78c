// Prisms from plane outlines: walls along Z and flat caps, in the XY plane.
// Loops keep the solid on their left: outer loops counter-clockwise, holes
// clockwise (seen with +X right and +Y up). Caps and walls meet at
// bit-identical positions, so the solid is closed across its hard edges.
#pragma once

#include "MeshBuilder.h"

#include <array>
#include <vector>

namespace meshes {

struct TVec2 {
  double X = 0, Y = 0;
};
using TLoop = std::vector<TVec2>;
using TTriangles2 = std::vector<std::array<int, 3>>;

double SignedArea(const TLoop& Loop);
bool Contains(const TLoop& Loop, TVec2 P);
// Drops repeated points and points on a straight line through their neighbours.
TLoop Simplified(const TLoop& Loop);

// The side of the prism from Z0 up to Z1; corners turning by more than
// HardTurn radians get split vertices, the rest share a smooth normal.
void AddWall(TMeshBuilder& Mesh, const TLoop& Loop, double Z0, double Z1, double HardTurn);

// Counter-clockwise triangles covering Outer minus Holes, by ear clipping
// after bridging every hole to the outline; indices count through Outer,
// then each hole in turn.
TTriangles2 TriangulateRegion(const TLoop& Outer, const std::vector<TLoop>& Holes);

// Counter-clockwise triangles between two convex counter-clockwise loops
// around the origin, one inside the other, that start at the same polar
// angle (a ring between circles); indices count through Outer, then Inner.
TTriangles2 ZipRing(const TLoop& Outer, const TLoop& Inner);

// A flat cap at height Z over Points, facing +Z when Up, else -Z.
void AddCap(TMeshBuilder& Mesh, const std::vector<TVec2>& Points, const TTriangles2& Triangles, double Z, bool Up);

}  // namespace meshes
