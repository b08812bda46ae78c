// Closed solids built from parametric surfaces: spheres, a chamfered cube and
// tubes swept along closed centrelines (torus, ring, chain link, torus knots).
// All are centred on the origin; sizes are in mesh units.
#pragma once

#include "MeshBuilder.h"

namespace meshes {

// Latitude rings about the Y axis with evenly spaced vertices, one at each
// pole; smooth normals.
TMeshBuilder BuildRingSphere(double Radius, int Rings);
// Icosahedron split Levels times (each split quarters every face), pushed
// onto the sphere; smooth normals, every vertex shared.
TMeshBuilder BuildGeodesicSphere(double Radius, int Levels);
// Cube of half-size Half whose edges are cut back by Chamfer; every facet flat.
TMeshBuilder BuildChamferCube(double Half, double Chamfer);
// Torus about the Z axis: Major the radius of the tube's centre circle.
TMeshBuilder BuildTorus(double Major, double Minor, int Segments, int Sides);
// A stadium-shaped link in the XY plane, long axis X: straight runs of
// length 2 * HalfStraight joined by half circles of radius Bend.
TMeshBuilder BuildChainLink(double HalfStraight, double Bend, double Wire, int Segments, int Sides);
// (P, Q) torus knot about the Z axis: P turns about the axis, Q about the
// core circle of radius Major at distance Swing.
TMeshBuilder BuildTorusKnot(int P, int Q, double Major, double Swing, double Tube, int Segments, int Sides);

}  // namespace meshes
