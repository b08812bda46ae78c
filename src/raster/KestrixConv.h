// Conversion of packed texture pixels (KestrixDef formats) to stored pixels
// 0xAARRGGBB. The format must be below pfUnknown's count; pfUnknown has no
// bytes and converts to 0xFFFFFFFF.
#pragma once

#include <cstdint>

#include "raster/KestrixDef.h"

std::uint32_t UnpackPixel(const void* Src, TPixelFormat F);
// Count packed pixels one after the other from Src.
void ConvertPixels(const void* Src, std::uint32_t* Dest, int Count, TPixelFormat F);
