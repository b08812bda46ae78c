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

// X and Y of each point are screen coordinates, Z is carried; colours are
// stored pixels, alpha ignored. Every written channel stays within the range
// of its three vertex values.
void DrawShadedTriangle(const TVector3& P1, std::uint32_t Color1, const TVector3& P2, std::uint32_t Color2,
                        const TVector3& P3, std::uint32_t Color3);
