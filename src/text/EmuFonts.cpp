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
  const int Index = Archive.IndexOf(Key);
  if (Index < 0 || Archive.RecordType(Index) != FontLayout::kRecordType) return false;
  TMemoryStreamEx Stream;
  if (!Archive.ReadRecord(Key, Stream, FontLayout::kMaxRecordBytes)) return false;
  Stream.Rewind();
  return LoadFromStream(Stream);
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
    bool Sane = true;
    for (TEmuGlyph& G : FGlyphs) {
      G.Advance = ReadInt32(Stream);
      G.Extra = ReadInt32(Stream);
      Sane = Sane && G.Advance >= -FontLayout::kMaxPixels && G.Advance <= FontLayout::kMaxPixels;
    }
    if (!Sane || !FImage.LoadFromStream(Stream)) return false;
    const auto InRange = [](std::int32_t Size) { return Size >= 0 && Size <= FontLayout::kMaxPixels; };
    return InRange(FImage.PatternWidth()) && InRange(FImage.PatternHeight());
  } catch (const EStreamReadError&) {
    return false;
  }
}

int TEmuFont::CellWidth() const { return Round(FImage.PatternWidth() * FScale); }
int TEmuFont::CellHeight() const { return Round(FImage.PatternHeight() * FScale); }

int TEmuFont::Advance(unsigned char C, int& Glyph) const {
  const int G = static_cast<int>(C) - FFirstLetter;
  if (G >= 0 && G < static_cast<int>(FGlyphs.size())) {
    Glyph = G;
    return Round(FGlyphs[static_cast<std::size_t>(G)].Advance * FScale);
  }
  Glyph = -1;
  return Round(FImage.PatternWidth() * FBlankSpacing * FScale);
}

TPoint TEmuFont::TextExtent(std::string_view Text) const {
  int Width = 0, Glyph;
  for (const char C : Text) Width += Advance(static_cast<unsigned char>(C), Glyph) + FInterleave;
  return TPoint{Width, CellHeight()};
}

int TEmuFont::TextWidth(std::string_view Text) const { return TextExtent(Text).X; }
int TEmuFont::TextHeight(std::string_view Text) const { return TextExtent(Text).Y; }

void TEmuFont::TextOut(TEmuSurface& Dest, std::string_view Text, int X, int Y, std::uint32_t TopColor,
                       std::uint32_t BottomColor) const {
  const int Sw = CellWidth(), Sh = CellHeight();
  const TColor4 Colors = Color4(TopColor, TopColor, BottomColor, BottomColor);
  int Pen = X, Glyph;
  for (const char C : Text) {
    const int GlyphAdvance = Advance(static_cast<unsigned char>(C), Glyph);
    if (Glyph >= 0) Dest.DrawTexQuad(FImage, RectQuad(Pen, Y, Sw, Sh), Colors, PatternRect(Glyph), kGlyphFlags);
    Pen += GlyphAdvance + FInterleave;
  }
}

void TEmuFont::TextPoints(std::string_view Text, int X, int Y, TPointList& Points) const {
  Points.Clear();
  const int Cy = Y + CellHeight() / 2;
  int Pen = X, Glyph;
  for (const char C : Text) {
    const int GlyphAdvance = Advance(static_cast<unsigned char>(C), Glyph);
    if (Glyph >= 0) {
      Points.Add(TPoint{Pen + Round(FGlyphs[static_cast<std::size_t>(Glyph)].Advance * FScale * 0.5), Cy});
      Pen += GlyphAdvance + FInterleave;
    } else {
      Pen += GlyphAdvance;
      Points.Add(TPoint{Pen + FInterleave, Cy});
      Pen += FInterleave;
    }
  }
}

// Each font is allocated by itself, so the returned pointer stays valid while the list grows,
// until Clear or the list's end.
TEmuFont* TEmuFonts::Add() {
  FItems.push_back(std::make_unique<TEmuFont>());
  return FItems.back().get();
}

TEmuFont* TEmuFonts::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

bool TEmuFonts::LoadFromArchive(TKXDb& Archive) {
  if (!Archive.Open()) return false;
  for (int I = 0; I < Archive.RecordCount(); ++I) {
    if (Archive.RecordType(I) != FontLayout::kRecordType) continue;
    if (!Add()->LoadFromArchive(Archive.RecordKey(I), Archive)) return false;
  }
  return true;
}
