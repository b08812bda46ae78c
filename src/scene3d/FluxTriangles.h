// The scene's Gouraud filler: 24.8 fixed-point half-space edges over the clipped
// bounding box, samples at integer pixel coordinates, opaque writes; fills
// counter-clockwise triangles on screen (Y down). Module state: one caller.
#pragma once

#include <cstdint>

#include "raster/EmuTypeDef.h"
#include "scene3d/Vectors3.h"

// Pitch in bytes. Clip (right and bottom exclusive) must lie inside the
// memory; nothing outside it is ever written.
void SetTriangleTarget(std::uint32_t* Bits, std::int32_t Pitch, const TRect& Clip);

// A vertex as the filler reads it: the screen position in 24.8 fixed point
// (rounded, ties to even) and the blue, green and red bytes of its colour in
// 8.8. A vertex shared by several faces is converted once.
struct TFixedVertex {
  std::int32_t X = 0, Y = 0;
  std::int32_t Channel[3] = {};  // blue, green, red
  bool Valid = false;            // false when a coordinate is no number: nothing is drawn
};
TFixedVertex FixVertex(float X, float Y, std::uint32_t Color);

// X and Y of each point are screen coordinates, Z is carried; colours are
// stored pixels, alpha ignored. Every written channel stays within the range
// of its three vertex values.
void DrawShadedTriangle(const TVector3& P1, std::uint32_t Color1, const TVector3& P2, std::uint32_t Color2,
                        const TVector3& P3, std::uint32_t Color3);
// The same from converted vertices.
void DrawShadedTriangle(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3);
// Every pixel the triangle may write, whatever the target, lies inside this
// rectangle (right and bottom exclusive; empty when nothing is drawn).
TRect ShadedTriangleBounds(const TFixedVertex& V1, const TFixedVertex& V2, const TFixedVertex& V3);
// Whether the two triangles (each in the order DrawShadedTriangle takes)
// may write a common pixel: exact where their boxes share at most
// kMeetPixels pixels, true beyond.
constexpr std::int32_t kMeetPixels = 4096;
bool ShadedTrianglesMeet(const TFixedVertex (&A)[3], const TFixedVertex (&B)[3]);
