/*
 * Writes a pixel buffer to disk as an RGB PNG through libpng, which hands each encoded piece to
 * WriteToFile and so on to a TOutputFile. libpng reports an error by jumping back to the setjmp
 * point, from where the cleanup runs and false is returned. The file is committed only after the
 * PNG's end has been written.
 */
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
  TOutputFile file;
  if (!file.Create(FileName)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Built before setjmp so that an error jump does not skip its destructor; one buffer serves
  // every row.
  std::vector<png_byte> row(static_cast<std::size_t>(Width) * 3);
  // Volatile, as it changes after setjmp and is read after a possible jump back.
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &file, WriteToFile, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Height; ++y) {
      const std::uint32_t* src = Pixels + static_cast<std::ptrdiff_t>(y) * Pitch;
      for (int x = 0; x < Width; ++x) {
        row[3 * x + 0] = static_cast<png_byte>(src[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // A write that failed is remembered and fails the commit.
  return ok && file.Commit();
}
