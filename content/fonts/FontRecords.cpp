#include "FontRecords.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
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
// The scripts set letters this much off their advances.
constexpr int kInterleave = -1;
// Columns between two letters' strong ink (half or more in some row).
constexpr int kLetterGap = 1;
constexpr int kHalfInk = 128;
// Two fringes meeting in the gap column blend to under half ink (75 would still do).
constexpr std::uint8_t kFringeCap = 72;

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

// The letter engine centres a glyph of advance A on its pen by rounding
// half of A, then draws it from there less half of its set width A +
// interleave, rounded too: the cell lands this many pixels right of the pen.
int CentringShift(int Advance) {
  return static_cast<int>(std::lrint(Advance / 2.0) - std::lrint((Advance + kInterleave) / 2.0));
}

// Metrics from the ink: the strong columns start at the pen wherever the
// engine's rounding puts the cell, the next letter's begin kLetterGap
// columns after them, and the soft fringes beside them stay faint enough
// that the gap column reads clear.
void FitToLayout(TRendered& G) {
  int First = INT_MAX, Last = INT_MIN;
  for (const std::uint8_t Threshold : {std::uint8_t{kHalfInk}, std::uint8_t{1}}) {
    for (int Y = 0; Y < G.Rows; ++Y)
      for (int X = 0; X < G.Width; ++X)
        if (G.Alpha[static_cast<std::size_t>(Y * G.Width + X)] >= Threshold) {
          First = std::min(First, X);
          Last = std::max(Last, X);
        }
    if (First <= Last) break;
  }
  if (First > Last) return;  // no ink: the space keeps its own advance
  for (int Y = 0; Y < G.Rows; ++Y)
    for (int X = 0; X < G.Width; ++X)
      if (X < First || X > Last) {
        std::uint8_t& A = G.Alpha[static_cast<std::size_t>(Y * G.Width + X)];
        A = std::min(A, kFringeCap);
      }
  G.Advance = Last - First + 1 + kLetterGap - kInterleave;
  G.Left = -First - CentringShift(G.Advance);
}

std::vector<TRendered> RenderGlyphs(const TFontSource& Source) {
  TLibrary Library;
  TFace Face(Library.Handle, Source.File);
  // At 72 dpi a point is a pixel, so the char size in 26.6 points is the
  // pixel size; hinting then works on the narrowed grid.
  const FT_F26Dot6 Height = static_cast<FT_F26Dot6>(Source.PixelSize) << kFixShift;
  if (FT_Set_Char_Size(Face.Handle, Height * Source.WidthPercent / kFullWidth, Height, kPointsPerInch, kPointsPerInch))
    throw std::runtime_error("font " + Source.File + " has no size " + std::to_string(Source.PixelSize));
  std::vector<TRendered> Glyphs(kGlyphs);
  for (int I = 0; I < kGlyphs; ++I) {
    const FT_UInt Index = FT_Get_Char_Index(Face.Handle, static_cast<FT_ULong>(kFirstCode + I));
    if (Index == 0 || FT_Load_Glyph(Face.Handle, Index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
      throw std::runtime_error("font " + Source.File + " lacks character " + std::to_string(kFirstCode + I));
    const FT_GlyphSlot Slot = Face.Handle->glyph;
    const FT_Bitmap& Bitmap = Slot->bitmap;
    if (Bitmap.rows > 0 && Bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
      throw std::runtime_error("font " + Source.File + " gave no grey bitmap");
    TRendered& G = Glyphs[static_cast<std::size_t>(I)];
    G.Left = Slot->bitmap_left;
    G.Top = Slot->bitmap_top;
    G.Width = static_cast<int>(Bitmap.width);
    G.Rows = static_cast<int>(Bitmap.rows);
    G.Advance = static_cast<int>((Slot->advance.x + kFixHalf) >> kFixShift);
    G.Alpha.resize(static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Rows));
    for (int Y = 0; Y < G.Rows; ++Y)
      std::copy_n(Bitmap.buffer + static_cast<std::ptrdiff_t>(Y) * Bitmap.pitch, G.Width,
                  G.Alpha.begin() + static_cast<std::ptrdiff_t>(Y) * G.Width);
  }
  Glyphs[kSpace].Advance = Source.SpaceAdvance;
  for (TRendered& G : Glyphs) FitToLayout(G);
  return Glyphs;
}

// The box holding every glyph with pens at one point on one baseline.
struct TCellBox {
  int Left = 0, Right = INT_MIN, Top = INT_MIN, Bottom = INT_MAX;  // Top above baseline, Bottom below (negative)
  int Width() const { return Right - Left; }
  int Height() const { return Top - Bottom; }
};

TCellBox MeasureCell(const std::vector<TRendered>& Glyphs) {
  TCellBox Box;
  for (const TRendered& G : Glyphs) {
    if (G.Width == 0 || G.Rows == 0) continue;
    Box.Left = std::min(Box.Left, G.Left - kClearColumns);
    Box.Right = std::max(Box.Right, G.Left + G.Width);
    Box.Top = std::max(Box.Top, G.Top);
    Box.Bottom = std::min(Box.Bottom, G.Top - G.Rows);
  }
  return Box;
}

void WriteSheet(TMemoryStreamEx& Out, const std::vector<TRendered>& Glyphs, const TCellBox& Cell) {
  const int Cw = Cell.Width(), Ch = Cell.Height();
  const int Rows = (kGlyphs + kSheetColumns - 1) / kSheetColumns;
  const int Width = Cw * kSheetColumns, Height = Ch * Rows;
  std::vector<std::uint8_t> Sheet(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
  for (int I = 0; I < kGlyphs; ++I) {
    const TRendered& G = Glyphs[static_cast<std::size_t>(I)];
    const int X0 = (I % kSheetColumns) * Cw + G.Left - Cell.Left;
    const int Y0 = (I / kSheetColumns) * Ch + Cell.Top - G.Top;
    for (int Y = 0; Y < G.Rows; ++Y)
      std::copy_n(G.Alpha.begin() + static_cast<std::ptrdiff_t>(Y) * G.Width, G.Width,
                  Sheet.begin() + static_cast<std::ptrdiff_t>(Y0 + Y) * Width + X0);
  }
  const std::uint8_t Format = pfA8;
  Out.Write(&Format, 1);
  WriteInt32(Out, Cw);
  WriteInt32(Out, Ch);
  const std::uint8_t Skipped[kSkippedImageBytes] = {};
  Out.Write(Skipped, sizeof Skipped);
  WriteInt32(Out, Width);
  WriteInt32(Out, Height);
  WriteInt32(Out, 1);
  Out.Write(Sheet.data(), Sheet.size());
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
  const std::vector<TRendered> Glyphs = RenderGlyphs(Source);
  const TCellBox Cell = MeasureCell(Glyphs);
  TMemoryStreamEx Out;
  WriteInt32(Out, kFirstCode);
  WriteInt32(Out, 0);
  WriteInt32(Out, 0);
  WriteInt32(Out, kGlyphs);
  for (const TRendered& G : Glyphs) {
    WriteInt32(Out, G.Advance);
    WriteInt32(Out, 0);
  }
  WriteSheet(Out, Glyphs, Cell);
  return std::vector<std::uint8_t>(Out.Bytes(), Out.Bytes() + Out.Size());
}

}  // namespace fonts

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> BuildFontRecords() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Records;
  for (const fonts::TFontSource& Source : fonts::DemoFonts())
    Records.emplace_back(Source.Key, fonts::BuildFontRecord(Source));
  return Records;
}
