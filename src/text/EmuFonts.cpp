#include "text/EmuFonts.h"

#include <cmath>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"
#include "text/ClassesEx.h"

TEmuFonts* Fonts = nullptr;

namespace {
// Nearest integer, ties to even (the default rounding mode).
int Round(double V) { return static_cast<int>(std::lrint(V)); }
}  // namespace

bool TEmuFont::LoadFromArchive(const std::string& Key, TKXDb& Archive) {
  if (!Archive.Open()) return false;
  const int index = Archive.IndexOf(Key);
  if (index < 0 || Archive.RecordType(index) != FontLayout::kRecordType) return false;
  TMemoryStreamEx stream;
  if (!Archive.ReadRecord(Key, stream)) return false;
  stream.Rewind();
  return LoadFromStream(stream);
}

bool TEmuFont::LoadFromStream(TStreamEx& Stream) {
  try {
    FFirstLetter = static_cast<std::uint8_t>(ReadInt32(Stream));
    FReserved = ReadInt32(Stream);
    ReadInt32(Stream);
    FGlyphCount = ReadInt32(Stream);
    // Refuse a count the stream cannot hold before sizing anything by it.
    if (FGlyphCount < 0 || static_cast<std::uint64_t>(FGlyphCount) * FontLayout::kGlyphEntrySize > Stream.Remaining())
      return false;
    FGlyphs.resize(static_cast<std::size_t>(FGlyphCount));
    bool sane = true;
    for (TEmuGlyph& g : FGlyphs) {
      g.Advance = ReadInt32(Stream);
      g.Extra = ReadInt32(Stream);
      sane = sane && g.Advance >= -FontLayout::kMaxPixels && g.Advance <= FontLayout::kMaxPixels;
    }
    if (!sane || !FImage.LoadFromStream(Stream)) return false;
    const auto inRange = [](std::int32_t Size) { return Size >= 0 && Size <= FontLayout::kMaxPixels; };
    return inRange(FImage.PatternWidth()) && inRange(FImage.PatternHeight());
  } catch (const EStreamReadError&) {
    return false;
  }
}

int TEmuFont::CellWidth() const { return Round(FImage.PatternWidth() * FScale); }
int TEmuFont::CellHeight() const { return Round(FImage.PatternHeight() * FScale); }

int TEmuFont::Advance(unsigned char C, int& Glyph) const {
  const int g = static_cast<int>(C) - FFirstLetter;
  if (g >= 0 && g < static_cast<int>(FGlyphs.size())) {
    Glyph = g;
    return Round(FGlyphs[static_cast<std::size_t>(g)].Advance * FScale);
  }
  Glyph = -1;
  return Round(FImage.PatternWidth() * FBlankSpacing * FScale);
}

TPoint TEmuFont::TextExtent(std::string_view Text) const {
  int width = 0, glyph;
  for (const char c : Text) width += Advance(static_cast<unsigned char>(c), glyph) + FInterleave;
  return TPoint{width, CellHeight()};
}

int TEmuFont::TextWidth(std::string_view Text) const { return TextExtent(Text).X; }
int TEmuFont::TextHeight(std::string_view Text) const { return TextExtent(Text).Y; }

void TEmuFont::TextOut(TEmuSurface& Dest, std::string_view Text, int X, int Y, std::uint32_t TopColor,
                       std::uint32_t BottomColor) const {
  const int sw = CellWidth(), sh = CellHeight();
  const TColor4 colors = Color4(TopColor, TopColor, BottomColor, BottomColor);
  int pen = X, glyph;
  for (const char c : Text) {
    const int advance = Advance(static_cast<unsigned char>(c), glyph);
    if (glyph >= 0) Dest.DrawTexQuad(FImage, RectQuad(pen, Y, sw, sh), colors, PatternRect(glyph), kGlyphFlags);
    pen += advance + FInterleave;
  }
}

void TEmuFont::TextPoints(std::string_view Text, int X, int Y, TPointList& Points) const {
  Points.Clear();
  const int cy = Y + CellHeight() / 2;
  int pen = X, glyph;
  for (const char c : Text) {
    const int advance = Advance(static_cast<unsigned char>(c), glyph);
    if (glyph >= 0) {
      Points.Add(TPoint{pen + Round(FGlyphs[static_cast<std::size_t>(glyph)].Advance * FScale * 0.5), cy});
      pen += advance + FInterleave;
    } else {
      pen += advance;
      Points.Add(TPoint{pen + FInterleave, cy});
      pen += FInterleave;
    }
  }
}

TEmuFont* TEmuFonts::Add() {
  FItems.push_back(std::make_unique<TEmuFont>());
  return FItems.back().get();
}

TEmuFont* TEmuFonts::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

bool TEmuFonts::LoadFromArchive(TKXDb& Archive) {
  if (!Archive.Open()) return false;
  for (int i = 0; i < Archive.RecordCount(); ++i) {
    if (Archive.RecordType(i) != FontLayout::kRecordType) continue;
    if (!Add()->LoadFromArchive(Archive.RecordKey(i), Archive)) return false;
  }
  return true;
}
