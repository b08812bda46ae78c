#include "FontRecords.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#include "archive/StreamEx.h"
#include "raster/KestrixDef.h"

namespace fonts {
namespace {

constexpr int kGlyphs = kLastCode - kFirstCode + 1;
constexpr int kFixShift = 6;  // FreeType's 26.6 pixel units
constexpr long kFixHalf = 1 << (kFixShift - 1);
constexpr std::size_t kSkippedImageBytes = 12;
constexpr int kFullWidth = 100;
constexpr FT_UInt kPointsPerInch = 72;
constexpr int kSpace = ' ' - kFirstCode;
// Clear columns left of the leftmost ink in every cell: a glyph that reaches
// left of its pen (j) still keeps a pixel to spare in a line set at X 0.
constexpr int kClearColumns = 1;

struct TRendered {
  int Left = 0, Top = 0;  // bitmap origin relative to the pen on the baseline
  int Width = 0, Rows = 0;
  int Advance = 0;
  std::vector<std::uint8_t> Alpha;
};

struct TLibrary {
  FT_Library Handle = nullptr;
  TLibrary() {
    if (FT_Init_FreeType(&Handle)) throw std::runtime_error("FreeType did not start");
  }
  ~TLibrary() { FT_Done_FreeType(Handle); }
};

struct TFace {
  FT_Face Handle = nullptr;
  TFace(FT_Library Library, const std::string& File) {
    if (FT_New_Face(Library, File.c_str(), 0, &Handle)) throw std::runtime_error("cannot read font " + File);
  }
  ~TFace() { FT_Done_Face(Handle); }
};

std::vector<TRendered> RenderGlyphs(const TFontSource& Source) {
  TLibrary library;
  TFace face(library.Handle, Source.File);
  // At 72 dpi a point is a pixel, so the char size in 26.6 points is the
  // pixel size; hinting then works on the narrowed grid.
  const FT_F26Dot6 height = static_cast<FT_F26Dot6>(Source.PixelSize) << kFixShift;
  if (FT_Set_Char_Size(face.Handle, height * Source.WidthPercent / kFullWidth, height, kPointsPerInch, kPointsPerInch))
    throw std::runtime_error("font " + Source.File + " has no size " + std::to_string(Source.PixelSize));
  std::vector<TRendered> glyphs(kGlyphs);
  for (int i = 0; i < kGlyphs; ++i) {
    const FT_UInt index = FT_Get_Char_Index(face.Handle, static_cast<FT_ULong>(kFirstCode + i));
    if (index == 0 || FT_Load_Glyph(face.Handle, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
      throw std::runtime_error("font " + Source.File + " lacks character " + std::to_string(kFirstCode + i));
    const FT_GlyphSlot slot = face.Handle->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
      throw std::runtime_error("font " + Source.File + " gave no grey bitmap");
    TRendered& g = glyphs[static_cast<std::size_t>(i)];
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.Width = static_cast<int>(bitmap.width);
    g.Rows = static_cast<int>(bitmap.rows);
    g.Advance = static_cast<int>((slot->advance.x + kFixHalf) >> kFixShift);
    g.Alpha.resize(static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Rows));
    for (int y = 0; y < g.Rows; ++y)
      std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch, g.Width,
                  g.Alpha.begin() + static_cast<std::ptrdiff_t>(y) * g.Width);
  }
  glyphs[kSpace].Advance = Source.SpaceAdvance;
  return glyphs;
}

// The box holding every glyph with pens at one point on one baseline.
struct TCellBox {
  int Left = 0, Right = INT_MIN, Top = INT_MIN, Bottom = INT_MAX;  // Top above baseline, Bottom below (negative)
  int Width() const { return Right - Left; }
  int Height() const { return Top - Bottom; }
};

TCellBox MeasureCell(const std::vector<TRendered>& Glyphs) {
  TCellBox box;
  for (const TRendered& g : Glyphs) {
    if (g.Width == 0 || g.Rows == 0) continue;
    box.Left = std::min(box.Left, g.Left - kClearColumns);
    box.Right = std::max(box.Right, g.Left + g.Width);
    box.Top = std::max(box.Top, g.Top);
    box.Bottom = std::min(box.Bottom, g.Top - g.Rows);
  }
  return box;
}

void WriteSheet(TMemoryStreamEx& Out, const std::vector<TRendered>& Glyphs, const TCellBox& Cell) {
  const int cw = Cell.Width(), ch = Cell.Height();
  const int rows = (kGlyphs + kSheetColumns - 1) / kSheetColumns;
  const int width = cw * kSheetColumns, height = ch * rows;
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int i = 0; i < kGlyphs; ++i) {
    const TRendered& g = Glyphs[static_cast<std::size_t>(i)];
    const int x0 = (i % kSheetColumns) * cw + g.Left - Cell.Left;
    const int y0 = (i / kSheetColumns) * ch + Cell.Top - g.Top;
    for (int y = 0; y < g.Rows; ++y)
      std::copy_n(g.Alpha.begin() + static_cast<std::ptrdiff_t>(y) * g.Width, g.Width,
                  sheet.begin() + static_cast<std::ptrdiff_t>(y0 + y) * width + x0);
  }
  const std::uint8_t format = pfA8;
  Out.Write(&format, 1);
  WriteInt32(Out, cw);
  WriteInt32(Out, ch);
  const std::uint8_t skipped[kSkippedImageBytes] = {};
  Out.Write(skipped, sizeof skipped);
  WriteInt32(Out, width);
  WriteInt32(Out, height);
  WriteInt32(Out, 1);
  Out.Write(sheet.data(), sheet.size());
}

}  // namespace

std::vector<TFontSource> DemoFonts() {
  // Measured against the layout on the real texts: the title font's widest
  // line at rest ("joke compo!" from the left edge) fits 80 pixels only
  // condensed and narrowed; the dates ("11.11.06" from X 30) only condensed
  // and narrowed; three scroller lines 15 pixels apart do not touch. The
  // faces' own spaces (4-5 pixels, less the interleave) run words together;
  // 6-7 pixels read as a space at this size.
  return {
      {"title.font", kCondensedBold, 14, 96, 7},
      {"dates.font", kCondensedBold, 12, 93, 6},
      {"scroller.font", kSansBold, 14, 100, 7},
  };
}

std::vector<std::uint8_t> BuildFontRecord(const TFontSource& Source) {
  const std::vector<TRendered> glyphs = RenderGlyphs(Source);
  const TCellBox cell = MeasureCell(glyphs);
  TMemoryStreamEx out;
  WriteInt32(out, kFirstCode);
  WriteInt32(out, 0);
  WriteInt32(out, 0);
  WriteInt32(out, kGlyphs);
  for (const TRendered& g : glyphs) {
    WriteInt32(out, g.Advance);
    WriteInt32(out, 0);
  }
  WriteSheet(out, glyphs, cell);
  return std::vector<std::uint8_t>(out.Bytes(), out.Bytes() + out.Size());
}

}  // namespace fonts

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> BuildFontRecords() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records;
  for (const fonts::TFontSource& source : fonts::DemoFonts())
    records.emplace_back(source.Key, fonts::BuildFontRecord(source));
  return records;
}
