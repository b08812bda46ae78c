// PNG output for pictures made on demand: rows of stored pixels (0xAARRGGBB,
// alpha ignored) written as 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>

// Pitch is in pixels. Returns false (with nothing left behind) on any error.
[[nodiscard]] bool WritePng(const std::string& FileName, int Width, int Height, const std::uint32_t* Pixels, int Pitch);
