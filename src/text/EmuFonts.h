// Bitmap fonts: a glyph sheet (one pattern cell per glyph) and per-glyph
// advances, loaded from type-3 archive records and addressed by their index
// in the global list Fonts. Colours are interface colours (0xAABBGGRR); every
// byte of a string is one character. Loaders report failure only by result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "raster/EmuSurface.h"
#include "raster/Vectors2.h"

class TKXDb;
class TPointList;
class TStreamEx;

// Font record (little-endian int32s): 0 first character code (low byte used)
// | 4 reserved | 8 unused | 12 glyph count N | 16 N x (advance, extra) |
// 16 + 8N the glyph sheet as an image section.
namespace FontLayout {
inline constexpr std::uint16_t kRecordType = 3;
inline constexpr std::size_t kGlyphEntrySize = 8;
// Records with an advance or a cell size beyond this are refused, so that
// scaled pens over a whole text stay far inside int.
inline constexpr std::int32_t kMaxPixels = 1 << 16;
// The largest record read: 256 glyphs of 64 x 64 pixels at 4 bytes, with room
// for the headers; our fonts take under 24 KB.
inline constexpr std::size_t kMaxRecordBytes = (256 * 64 * 64 * 4) + (64 << 10);
}  // namespace FontLayout

struct TEmuGlyph {
  std::int32_t Advance = 0;  // unscaled pixels
  std::int32_t Extra = 0;    // carried through, never read
};

class TEmuFont {
public:
  static constexpr double kDefaultBlankSpacing = 0.3;
  // glyphs drawn tinted by the corner colours and blended by their alpha
  static constexpr std::uint16_t kGlyphFlags = 0x99;

  [[nodiscard]] bool LoadFromArchive(const std::string& Key, TKXDb& Archive);
  // The record's bytes from the stream's position; a short stream, an advance
  // or cell size beyond FontLayout::kMaxPixels is false.
  [[nodiscard]] bool LoadFromStream(TStreamEx& Stream);

  TPoint TextExtent(std::string_view Text) const;
  int TextWidth(std::string_view Text) const;
  int TextHeight(std::string_view Text) const;
  void TextOut(TEmuSurface& Dest, std::string_view Text, int X, int Y, std::uint32_t TopColor,
               std::uint32_t BottomColor) const;
  // One point per character: its centre for a glyph, the pen after a blank.
  void TextPoints(std::string_view Text, int X, int Y, TPointList& Points) const;

  double Scale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  bool TextTags() const { return FTextTags; }
  void SetTextTags(bool Value) { FTextTags = Value; }
  int Interleave() const { return FInterleave; }
  void SetInterleave(int Value) { FInterleave = Value; }
  double BlankSpacing() const { return FBlankSpacing; }
  void SetBlankSpacing(double Value) { FBlankSpacing = Value; }

  const std::vector<TEmuGlyph>& Glyphs() const { return FGlyphs; }
  const TEmuSurface& Image() const { return FImage; }
  std::uint8_t FirstLetter() const { return FFirstLetter; }
  std::int32_t Reserved() const { return FReserved; }
  std::int32_t GlyphCount() const { return FGlyphCount; }

  // Scaled cell size.
  int CellWidth() const;
  int CellHeight() const;
  // Scaled advance of one character; Glyph is its index or -1 when blank.
  int Advance(unsigned char C, int& Glyph) const;

private:
  std::vector<TEmuGlyph> FGlyphs;
  double FScale = 1.0;
  TEmuSurface FImage;
  bool FTextTags = true;
  std::int32_t FReserved = 0;
  std::uint8_t FFirstLetter = 32;
  std::int32_t FInterleave = 0;
  std::int32_t FGlyphCount = 0;
  double FBlankSpacing = kDefaultBlankSpacing;
};

class TEmuFonts {
public:
  TEmuFont* Add();
  // Null outside 0 ... Count() - 1.
  TEmuFont* Items(int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }
  // Every type-3 record in archive order; stops at the first that fails.
  [[nodiscard]] bool LoadFromArchive(TKXDb& Archive);

private:
  std::vector<std::unique_ptr<TEmuFont>> FItems;
};

// Set by the owner of the globals (shell/Globals.h) while it lives.
extern TEmuFonts* Fonts;
