// Shared by the quad tests: textures whose texels name their own position.
#pragma once

#include <cstdint>

#include "archive/StreamEx.h"
#include "raster/EmuSurface.h"
#include "raster/KestrixDef.h"

// Texel (x, y) is 0xFF000000 | y << 8 | x, loaded through an image section so
// that the pattern size is set the way fonts set it.
inline void MakeSheet(TEmuSurface& Sheet, int Width, int Height, int PatternWidth, int PatternHeight) {
  TMemoryStreamEx S;
  const std::uint8_t Format = pfA8R8G8B8;
  S.Write(&Format, 1);
  WriteInt32(S, PatternWidth);
  WriteInt32(S, PatternHeight);
  const std::uint8_t Skipped[12] = {};
  S.Write(Skipped, sizeof Skipped);
  WriteInt32(S, Width);
  WriteInt32(S, Height);
  WriteInt32(S, 1);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      WriteInt32(S, static_cast<std::int32_t>(0xFF000000u | (Y & 0xFF) << 8 | (X & 0xFF)));
  S.Rewind();
  if (!Sheet.LoadFromStream(S)) Sheet.SetSize(0, 0);
}

inline std::uint32_t Texel(int X, int Y) {
  return 0xFF000000u | static_cast<std::uint32_t>(Y) << 8 | static_cast<std::uint32_t>(X);
}

// Pixels that differ from Background.
inline int CountDrawn(const TEmuSurface& S, std::uint32_t Background, TRect* Bounds = nullptr) {
  int N = 0;
  TRect B{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X)
      if (S.GetPixel(X, Y) != Background) {
        ++N;
        B = TRect{std::min(B.Left, X), std::min(B.Top, Y), std::max(B.Right, X + 1), std::max(B.Bottom, Y + 1)};
      }
  if (Bounds) *Bounds = B;
  return N;
}
