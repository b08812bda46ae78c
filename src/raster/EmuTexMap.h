// The general path of the quad rasterizer and the dispatcher between both
// paths. The four edges are walked into EdgeTable (leftmost and rightmost x
// per row, with texel and colour there), then every row is one mapped span.
// EdgeTable is module state: quad drawing is not reentrant.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "raster/EmuTexRect.h"

struct TEdgeRow {
  std::int32_t Left = std::numeric_limits<std::int32_t>::max();  // not reached by an edge yet
  std::int32_t Right = std::numeric_limits<std::int32_t>::min();
  std::uint32_t ColorLeft = 0;
  std::uint32_t ColorRight = 0;
  std::int32_t ULeft = 0, VLeft = 0;
  std::int32_t URight = 0, VRight = 0;
};

// Row i stands for surface row YMin + i of the quad being drawn; sized per
// quad, its capacity kept.
extern std::vector<TEdgeRow> EdgeTable;
// Gives EdgeTable's rows back; the next quad sizes it again.
void ResetQuadState();

// One end of an edge: pixel, texel, stored colour.
struct TEdgeEnd {
  std::int32_t X, Y;
  std::int32_t U, V;
  std::uint32_t Color;
};

// Records the edge's rows inside EdgeTable; horizontal edges add nothing.
// Steps divide by the row count, so the last row stops one step short of B.
void WalkEdge(TEdgeEnd A, TEdgeEnd B, int YMin);

// Fills every reached row of EdgeTable from Left to Right inclusive, clipped.
// Clip must lie inside Dest (DrawQuadInt's too).
void FillSpans(TEmuSurface& Dest, const TEmuSurface* Source, int YMin, const TRect& Clip, std::uint16_t Flags);

// Draws an integer quad with stored-order corner colours and the exclusive
// texture area R (ignored when Source is null).
void DrawQuadInt(TEmuSurface& Dest, const TEmuSurface* Source, const TIntQuad& Quad, const TColor4& Colors,
                 const TRect& Clip, TRect R, std::uint16_t Flags);
