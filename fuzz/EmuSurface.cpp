// Image sections from outside: the loader must refuse or accept without
// fault; an accepted picture has the size its header declared and, used as a
// texture sheet, draws any of its cells without reading outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/StreamEx.h"
#include "raster/EmuCore.h"
#include "raster/EmuSurface.h"
#include "raster/EmuTypeDef.h"

namespace {
// Header: format byte, pattern width and height, 12 skipped, W, H, N.
constexpr std::size_t kWidthOffset = 21;
constexpr std::int32_t kCanvasWidth = 160, kCanvasHeight = 100;

std::int32_t HeaderInt(const std::uint8_t* Data, std::size_t Offset) {
  std::uint32_t V = 0;
  for (int I = 3; I >= 0; --I) V = V << 8 | Data[Offset + static_cast<std::size_t>(I)];
  return static_cast<std::int32_t>(V);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMemoryStreamEx Stream;
  Stream.Write(Data, Size);
  Stream.Rewind();
  TEmuSurface Sheet;
  try {
    if (!Sheet.LoadFromStream(Stream)) return 0;
  } catch (const EStreamReadError&) {
    return 0;
  }
  const std::int32_t W = HeaderInt(Data, kWidthOffset), H = HeaderInt(Data, kWidthOffset + 4),
                     N = HeaderInt(Data, kWidthOffset + 8);
  if (Sheet.Width() != W || Sheet.Height() != H * N || Stream.Position() > Size) std::abort();

  static TEmuSurface Canvas;
  if (Canvas.Width() == 0) Canvas.SetSize(kCanvasWidth, kCanvasHeight);
  // The first, a middle and the last cell, one past it and a negative one,
  // at 1:1, magnified over the canvas edges, and turned.
  const std::int32_t Cells[] = {0, 1, 7, 94, 95, -1, 1 << 20};
  TQuad Turned{{{-30.5f, 20.0f}, {90.0f, -40.0f}, {200.0f, 60.25f}, {10.0f, 130.0f}}};
  for (const std::int32_t Cell : Cells) {
    Canvas.DrawTexQuad(Sheet, RectQuad(3, 4, Sheet.PatternWidth(), Sheet.PatternHeight()),
                       Color4(0xFF4080C0u, 0x80FFFFFFu, 0xFF102030u, 0x00FFFFFFu), PatternRect(Cell),
                       kFlagsTintedBlend);
    Canvas.DrawTexQuad(Sheet, RectQuad(-20, -10, 200, 130), Color4(0xFFFFFFFFu), PatternRect(Cell), 0);
    Canvas.DrawTexQuad(Sheet, Turned, Color4(0xC0FFFFFFu), PatternRect(Cell), kFlagsTintedBlend);
  }
  return 0;
}
