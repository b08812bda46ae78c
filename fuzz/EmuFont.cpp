// Font records from outside: the loader must refuse or accept without
// fault, and an accepted font must measure, lay out and draw every byte of a
// text at the scales the letter engine uses without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/StreamEx.h"
#include "raster/EmuSurface.h"
#include "text/ClassesEx.h"
#include "text/EmuFonts.h"

namespace {
constexpr std::int32_t kCanvasWidth = 80, kCanvasHeight = 50;

std::string EveryByte() {
  std::string text(256, '\0');
  for (int c = 0; c < 256; ++c) text[static_cast<std::size_t>(c)] = static_cast<char>(c);
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMemoryStreamEx stream;
  stream.Write(Data, Size);
  stream.Rewind();
  TEmuFont font;
  if (!font.LoadFromStream(stream)) return 0;

  static const std::string text = EveryByte();
  static TEmuSurface canvas;
  if (canvas.Width() == 0) canvas.SetSize(kCanvasWidth, kCanvasHeight);
  // Shrunk, as set, tied and zoomed; the interleave most texts use.
  const double scales[] = {0.05, 1.0, 2.5, 16.0};
  font.SetInterleave(-1);
  TPointList points;
  for (const double scale : scales) {
    font.SetScale(scale);
    (void)font.TextExtent(text);
    font.TextPoints(text, -7, 3, points);
    font.TextOut(canvas, text, -7, 3, 0xFF20C0FFu, 0x80FF2010u);
  }
  return 0;
}
