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
  std::string Text(256, '\0');
  for (int C = 0; C < 256; ++C) Text[static_cast<std::size_t>(C)] = static_cast<char>(C);
  return Text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMemoryStreamEx Stream;
  Stream.Write(Data, Size);
  Stream.Rewind();
  TEmuFont Font;
  if (!Font.LoadFromStream(Stream)) return 0;

  static const std::string Text = EveryByte();
  static TEmuSurface Canvas;
  if (Canvas.Width() == 0) Canvas.SetSize(kCanvasWidth, kCanvasHeight);
  // Shrunk, as set, tied and zoomed; the interleave most texts use.
  const double Scales[] = {0.05, 1.0, 2.5, 16.0};
  Font.SetInterleave(-1);
  TPointList Points;
  for (const double Scale : Scales) {
    Font.SetScale(Scale);
    (void)Font.TextExtent(Text);
    Font.TextPoints(Text, -7, 3, Points);
    Font.TextOut(Canvas, Text, -7, 3, 0xFF20C0FFu, 0x80FF2010u);
  }
  return 0;
}
