/*
 * Turns the bytes of a console font into glyph bitmaps and per-glyph code point lists. LoadPsf
 * reads the file through zlib into memory and passes it to ParsePsf, which picks the PSF 1 or PSF
 * 2 parser by the leading magic bytes. Both parsers fill in the sizes first, since TakeGlyphs
 * works out the bitmap block from them, and then read the Unicode table that starts right behind
 * that block. A parse that fails leaves the font empty.
 */
#include "common/Psf.h"

#include <algorithm>
#include <bit>
#include <memory>

#include <zlib.h>

namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::size_t kPsf2HeaderSize = 32;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTab = 0x02;
constexpr std::uint8_t kPsf1ModeHasSeq = 0x04;
constexpr std::uint32_t kPsf2HasUnicode = 0x01;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1StartSeq = 0xFFFE;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2StartSeq = 0xFE;
// Bounds far above any console font; they keep hostile headers from
// asking for huge allocations.
constexpr std::uint32_t kMaxGlyphs = 65536;
constexpr std::uint32_t kMaxGlyphSide = 64;
// Counted after gzip expansion, so a small packed file cannot grow past it in memory.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit an
// int. Bytes 0x20, 0, 0, 0 give 32.
std::uint32_t ReadLE32(const std::uint8_t* P) {
  return static_cast<std::uint32_t>(P[0]) | (static_cast<std::uint32_t>(P[1]) << 8) |
         (static_cast<std::uint32_t>(P[2]) << 16) | (static_cast<std::uint32_t>(P[3]) << 24);
}

bool Fail(std::string& Error, const char* Why) {
  Error = Why;
  return false;
}

// Copies the glyph block that starts at Offset; false if the data is too short.
bool TakeGlyphs(const std::uint8_t* Data, std::size_t Size, std::size_t Offset, TPsfFont& Font) {
  const std::size_t bytes = static_cast<std::size_t>(Font.GlyphCount) * Font.BytesPerGlyph;
  // The offset is tested first, as Size - Offset would wrap round to a huge value if it lay past
  // the end.
  if (Offset > Size || Size - Offset < bytes) return false;
  Font.Bitmaps.assign(Data + Offset, Data + Offset + bytes);
  return true;
}

// Glyphs are 8 pixels wide, so a glyph has one byte per row. With mode 0x01 and height 16 there
// are 512 * 16 = 8192 glyph bytes; with a table flag set as well, the table starts at 8196.
bool ParsePsf1(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error) {
  if (Size < kPsf1HeaderSize) return Fail(Error, "PSF 1 header cut short");
  const std::uint8_t mode = Data[2];
  Font.Width = 8;
  Font.Height = Data[3];
  Font.GlyphCount = (mode & kPsf1Mode512) ? 512 : 256;
  Font.BytesPerGlyph = Font.Height;
  if (Font.Height == 0) return Fail(Error, "PSF 1 glyph height is 0");
  if (!TakeGlyphs(Data, Size, kPsf1HeaderSize, Font)) return Fail(Error, "PSF 1 glyphs cut short");
  if (!(mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq))) return true;

  std::size_t pos = kPsf1HeaderSize + Font.Bitmaps.size();
  Font.Unicode.resize(static_cast<std::size_t>(Font.GlyphCount));
  for (auto& list : Font.Unicode) {
    bool inSequence = false;
    for (;;) {
      if (Size - pos < 2) return Fail(Error, "PSF 1 Unicode table cut short");
      const std::uint16_t value = static_cast<std::uint16_t>(Data[pos] | (Data[pos + 1] << 8));
      pos += 2;
      if (value == kPsf1Separator) break;
      // From this mark to the separator come multi-character sequences, whose values are read past
      // but not kept.
      if (value == kPsf1StartSeq) inSequence = true;
      else if (!inSequence) list.push_back(value);
    }
  }
  return true;
}

// One UTF-8 character at Pos; false on a malformed or cut-short one.
bool DecodeUtf8(const std::uint8_t* Data, std::size_t End, std::size_t& Pos, char32_t& CodePoint) {
  const std::uint8_t lead = Data[Pos];
  // The number of continuation bytes that must follow, or -1 for a byte that cannot lead, such as
  // 0x80 or 0xFF. E2 94 80 has two: 0xE2 & 0x0F is 2, then 2 << 6 | 0x14 is 0x94, and 0x94 << 6 |
  // 0 is 0x2500.
  const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || End - Pos <= static_cast<std::size_t>(extra)) return false;
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const std::uint8_t next = Data[Pos + i];
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  Pos += static_cast<std::size_t>(extra) + 1;
  CodePoint = value;
  return true;
}

bool ParsePsf2(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error) {
  if (Size < kPsf2HeaderSize) return Fail(Error, "PSF 2 header cut short");
  const std::uint32_t headerSize = ReadLE32(Data + 8);
  const std::uint32_t flags = ReadLE32(Data + 12);
  const std::uint32_t count = ReadLE32(Data + 16);
  const std::uint32_t glyphBytes = ReadLE32(Data + 20);
  const std::uint32_t height = ReadLE32(Data + 24);
  const std::uint32_t width = ReadLE32(Data + 28);
  if (headerSize < kPsf2HeaderSize) return Fail(Error, "PSF 2 header size too small");
  if (count == 0 || count > kMaxGlyphs) return Fail(Error, "PSF 2 glyph count out of range");
  if (width == 0 || height == 0 || width > kMaxGlyphSide || height > kMaxGlyphSide)
    return Fail(Error, "PSF 2 glyph size out of range");
  // Width 12 and height 24 need 2 bytes a row and 48 a glyph. Both sides are at most 64 here, so
  // the product cannot overflow.
  if (glyphBytes != height * ((width + 7) / 8)) return Fail(Error, "PSF 2 bytes per glyph do not match the size");
  Font.Width = static_cast<int>(width);
  Font.Height = static_cast<int>(height);
  Font.GlyphCount = static_cast<int>(count);
  Font.BytesPerGlyph = static_cast<int>(glyphBytes);
  if (!TakeGlyphs(Data, Size, headerSize, Font)) return Fail(Error, "PSF 2 glyphs cut short");
  if (!(flags & kPsf2HasUnicode)) return true;

  std::size_t pos = headerSize + Font.Bitmaps.size();
  Font.Unicode.resize(count);
  for (auto& list : Font.Unicode) {
    bool inSequence = false;
    for (;;) {
      if (pos >= Size) return Fail(Error, "PSF 2 Unicode table cut short");
      // 0xFF and 0xFE never occur in UTF-8, so both marks are looked for before decoding.
      if (Data[pos] == kPsf2Separator) {
        ++pos;
        break;
      }
      if (Data[pos] == kPsf2StartSeq) {
        inSequence = true;
        ++pos;
        continue;
      }
      char32_t codePoint = 0;
      if (!DecodeUtf8(Data, Size, pos, codePoint)) return Fail(Error, "PSF 2 Unicode table holds malformed UTF-8");
      if (!inSequence) list.push_back(codePoint);
    }
  }
  return true;
}

}  // namespace

// Glyph is not checked and must be from 0 to GlyphCount - 1.
int TPsfFont::InkPixels(int Glyph) const {
  int ink = 0;
  const auto* bytes = Bitmaps.data() + static_cast<std::size_t>(Glyph) * BytesPerGlyph;
  // Padding bits right of Width are not ink.
  const int lastBits = Width % 8 == 0 ? 8 : Width % 8;
  // Width 12 leaves 4 bits: 0xFF00 >> 4 is 0x0FF0, cut to 0xF0.
  const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF00 >> lastBits);
  for (int y = 0; y < Height; ++y) {
    for (int b = 0; b < RowBytes(); ++b) {
      std::uint8_t value = bytes[y * RowBytes() + b];
      if (b == RowBytes() - 1) value &= lastMask;
      ink += std::popcount(value);
    }
  }
  return ink;
}

// The lists were read in glyph order, so a list's index is its glyph number.
int TPsfFont::FindGlyph(char32_t CodePoint) const {
  for (std::size_t g = 0; g < Unicode.size(); ++g)
    if (std::find(Unicode[g].begin(), Unicode[g].end(), CodePoint) != Unicode[g].end()) return static_cast<int>(g);
  return -1;
}

bool ParsePsf(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error) {
  Font = TPsfFont{};
  bool ok = false;
  if (Size >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, Data)) ok = ParsePsf2(Data, Size, Font, Error);
  else if (Size >= 2 && std::equal(kPsf1Magic, kPsf1Magic + 2, Data)) ok = ParsePsf1(Data, Size, Font, Error);
  else Error = "not a PSF font";
  if (!ok) Font = TPsfFont{};
  return ok;
}

// gzread passes files without a gzip header through unchanged. If the file cannot be opened or
// read, or is too large, Font keeps what it held; only a failed parse empties it.
bool LoadPsf(const std::string& FileName, TPsfFont& Font, std::string& Error) {
  std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(FileName.c_str(), "rb"), &gzclose);
  if (!file) {
    Error = "cannot open " + FileName;
    return false;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[16384];
  for (;;) {
    const int got = gzread(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      Error = "cannot read " + FileName;
      return false;
    }
    if (got == 0) break;
    if (data.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
      Error = FileName + " is too large for a console font";
      return false;
    }
    data.insert(data.end(), chunk, chunk + got);
  }
  if (!ParsePsf(data.data(), data.size(), Font, Error)) {
    Error = FileName + ": " + Error;
    return false;
  }
  return true;
}
