// Shared by the quad tests: textures whose texels name their own position.
#pragma once

#include <cstdint>

#include "archive/StreamEx.h"
#include "raster/EmuSurface.h"
#include "raster/KestrixDef.h"

// Texel (x, y) is 0xFF000000 | y << 8 | x, loaded through an image section so
// that the pattern size is set the way fonts set it.
inline void MakeSheet(TEmuSurface& Sheet, int Width, int Height, int PatternWidth, int PatternHeight) {
  TMemoryStreamEx s;
  const std::uint8_t format = pfA8R8G8B8;
  s.Write(&format, 1);
  WriteInt32(s, PatternWidth);
  WriteInt32(s, PatternHeight);
  const std::uint8_t skipped[12] = {};
  s.Write(skipped, sizeof skipped);
  WriteInt32(s, Width);
  WriteInt32(s, Height);
  WriteInt32(s, 1);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      WriteInt32(s, static_cast<std::int32_t>(0xFF000000u | (y & 0xFF) << 8 | (x & 0xFF)));
  s.Rewind();
  if (!Sheet.LoadFromStream(s)) Sheet.SetSize(0, 0);
}

inline std::uint32_t Texel(int X, int Y) {
  return 0xFF000000u | static_cast<std::uint32_t>(Y) << 8 | static_cast<std::uint32_t>(X);
}

// Pixels that differ from Background.
inline int CountDrawn(const TEmuSurface& S, std::uint32_t Background, TRect* Bounds = nullptr) {
  int n = 0;
  TRect b{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (int y = 0; y < S.Height(); ++y)
    for (int x = 0; x < S.Width(); ++x)
      if (S.GetPixel(x, y) != Background) {
        ++n;
        b = TRect{std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
      }
  if (Bounds) *Bounds = b;
  return n;
}
