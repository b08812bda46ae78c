// The rectangle path of the quad rasterizer: axis-aligned rectangles step
// through the texture one row at a time with the row-span routines. Also the
// integer quad and the texture area (texel rectangle) that both paths share.
#pragma once

#include <cstdint>

#include "raster/EmuTypeDef.h"

class TEmuSurface;

// Corners in TQuad order; texture corners attach as (left, top), (right,
// top), (right, bottom), (left, bottom).
struct TIntQuad {
  TPoint Corners[4];
};

// Corners are rounded to nearest, ties to even, after being limited to this:
// edge positions are held as 16-bit integers.
constexpr std::int32_t kMaxCornerCoord = 32767;

TIntQuad RoundQuad(const TQuad& Quad);

// The texel area a pattern selects; right and bottom exclusive, flips
// exchange the edges. Without pattern cells (or with cells larger than the
// texture) the whole texture.
TRect PatternSourceRect(const TEmuSurface& Source, const TPatternRect& P);

// Whether the corners form an axis-aligned rectangle in corner order.
bool IsAxisRect(const TIntQuad& Q);

// Turns the exclusive right and bottom coordinates into the last column and row.
void MakeRectInclusive(TIntQuad& Q);

// Draws a rectangle prepared by MakeRectInclusive with the inclusive texture
// area R. Rectangles one pixel wide or high draw nothing. Source is null for
// untextured spans; Colors are stored pixels. Clip is not empty (DrawQuadInt
// returns before an empty one).
void DrawRectSpans(TEmuSurface& Dest, const TEmuSurface* Source, const TIntQuad& Q, TRect R, const TColor4& Colors,
                   const TRect& Clip, std::uint16_t Flags);
