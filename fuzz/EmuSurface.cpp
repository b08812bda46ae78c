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
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | Data[Offset + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMemoryStreamEx stream;
  stream.Write(Data, Size);
  stream.Rewind();
  TEmuSurface sheet;
  try {
    if (!sheet.LoadFromStream(stream)) return 0;
  } catch (const EStreamReadError&) {
    return 0;
  }
  const std::int32_t w = HeaderInt(Data, kWidthOffset), h = HeaderInt(Data, kWidthOffset + 4),
                     n = HeaderInt(Data, kWidthOffset + 8);
  if (sheet.Width() != w || sheet.Height() != h * n || stream.Position() > Size) std::abort();

  static TEmuSurface canvas;
  if (canvas.Width() == 0) canvas.SetSize(kCanvasWidth, kCanvasHeight);
  // The first, a middle and the last cell, one past it and a negative one,
  // at 1:1, magnified over the canvas edges, and turned.
  const std::int32_t cells[] = {0, 1, 7, 94, 95, -1, 1 << 20};
  TQuad turned{{{-30.5f, 20.0f}, {90.0f, -40.0f}, {200.0f, 60.25f}, {10.0f, 130.0f}}};
  for (const std::int32_t cell : cells) {
    canvas.DrawTexQuad(sheet, RectQuad(3, 4, sheet.PatternWidth(), sheet.PatternHeight()),
                       Color4(0xFF4080C0u, 0x80FFFFFFu, 0xFF102030u, 0x00FFFFFFu), PatternRect(cell),
                       kFlagsTintedBlend);
    canvas.DrawTexQuad(sheet, RectQuad(-20, -10, 200, 130), Color4(0xFFFFFFFFu), PatternRect(cell), 0);
    canvas.DrawTexQuad(sheet, turned, Color4(0xC0FFFFFFu), PatternRect(cell), kFlagsTintedBlend);
  }
  return 0;
}
