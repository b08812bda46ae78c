#include "common/PngWriter.h"

#include <vector>

#include <png.h>

#include "platform/Files.h"

namespace {
void WriteToFile(png_structp Png, png_bytep Data, png_size_t Length) {
  static_cast<TOutputFile*>(png_get_io_ptr(Png))->Append({reinterpret_cast<const char*>(Data), Length});
}
void FlushNothing(png_structp) {}
}  // namespace

bool WritePng(const std::string& FileName, int Width, int Height, const std::uint32_t* Pixels, int Pitch) {
  if (Width <= 0 || Height <= 0 || Pixels == nullptr) return false;
  TOutputFile File;
  if (!File.Create(FileName)) return false;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    return false;
  }
  std::vector<png_byte> Row(static_cast<std::size_t>(Width) * 3);
  volatile bool Ok = false;
  if (setjmp(png_jmpbuf(Png)) == 0) {
    png_set_write_fn(Png, &File, WriteToFile, FlushNothing);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int Y = 0; Y < Height; ++Y) {
      const std::uint32_t* Src = Pixels + static_cast<std::ptrdiff_t>(Y) * Pitch;
      for (int X = 0; X < Width; ++X) {
        Row[3 * X + 0] = static_cast<png_byte>(Src[X] >> 16);
        Row[3 * X + 1] = static_cast<png_byte>(Src[X] >> 8);
        Row[3 * X + 2] = static_cast<png_byte>(Src[X]);
      }
      png_write_row(Png, Row.data());
    }
    png_write_end(Png, nullptr);
    Ok = true;
  }
  png_destroy_write_struct(&Png, &Info);
  // A write that failed is remembered and fails the commit.
  return Ok && File.Commit();
}
