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
constexpr std::size_t kMaxFileBytes = 16u << 20;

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
  const std::size_t Bytes = static_cast<std::size_t>(Font.GlyphCount) * Font.BytesPerGlyph;
  if (Offset > Size || Size - Offset < Bytes) return false;
  Font.Bitmaps.assign(Data + Offset, Data + Offset + Bytes);
  return true;
}

bool ParsePsf1(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error) {
  if (Size < kPsf1HeaderSize) return Fail(Error, "PSF 1 header cut short");
  const std::uint8_t Mode = Data[2];
  Font.Width = 8;
  Font.Height = Data[3];
  Font.GlyphCount = (Mode & kPsf1Mode512) ? 512 : 256;
  Font.BytesPerGlyph = Font.Height;
  if (Font.Height == 0) return Fail(Error, "PSF 1 glyph height is 0");
  if (!TakeGlyphs(Data, Size, kPsf1HeaderSize, Font)) return Fail(Error, "PSF 1 glyphs cut short");
  if (!(Mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq))) return true;

  std::size_t Pos = kPsf1HeaderSize + Font.Bitmaps.size();
  Font.Unicode.resize(static_cast<std::size_t>(Font.GlyphCount));
  for (auto& List : Font.Unicode) {
    bool InSequence = false;
    for (;;) {
      if (Size - Pos < 2) return Fail(Error, "PSF 1 Unicode table cut short");
      const std::uint16_t Value = static_cast<std::uint16_t>(Data[Pos] | (Data[Pos + 1] << 8));
      Pos += 2;
      if (Value == kPsf1Separator) break;
      if (Value == kPsf1StartSeq) InSequence = true;
      else if (!InSequence) List.push_back(Value);
    }
  }
  return true;
}

// One UTF-8 character at Pos; false on a malformed or cut-short one.
bool DecodeUtf8(const std::uint8_t* Data, std::size_t End, std::size_t& Pos, char32_t& CodePoint) {
  const std::uint8_t Lead = Data[Pos];
  const int Extra = Lead < 0x80 ? 0 : (Lead >> 5) == 0x6 ? 1 : (Lead >> 4) == 0xE ? 2 : (Lead >> 3) == 0x1E ? 3 : -1;
  if (Extra < 0 || End - Pos <= static_cast<std::size_t>(Extra)) return false;
  char32_t Value = Extra == 0 ? Lead : Lead & (0x3F >> Extra);
  for (int I = 1; I <= Extra; ++I) {
    const std::uint8_t Next = Data[Pos + I];
    if ((Next & 0xC0) != 0x80) return false;
    Value = (Value << 6) | (Next & 0x3F);
  }
  Pos += static_cast<std::size_t>(Extra) + 1;
  CodePoint = Value;
  return true;
}

bool ParsePsf2(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error) {
  if (Size < kPsf2HeaderSize) return Fail(Error, "PSF 2 header cut short");
  const std::uint32_t HeaderSize = ReadLE32(Data + 8);
  const std::uint32_t Flags = ReadLE32(Data + 12);
  const std::uint32_t Count = ReadLE32(Data + 16);
  const std::uint32_t GlyphBytes = ReadLE32(Data + 20);
  const std::uint32_t Height = ReadLE32(Data + 24);
  const std::uint32_t Width = ReadLE32(Data + 28);
  if (HeaderSize < kPsf2HeaderSize) return Fail(Error, "PSF 2 header size too small");
  if (Count == 0 || Count > kMaxGlyphs) return Fail(Error, "PSF 2 glyph count out of range");
  if (Width == 0 || Height == 0 || Width > kMaxGlyphSide || Height > kMaxGlyphSide)
    return Fail(Error, "PSF 2 glyph size out of range");
  if (GlyphBytes != Height * ((Width + 7) / 8)) return Fail(Error, "PSF 2 bytes per glyph do not match the size");
  Font.Width = static_cast<int>(Width);
  Font.Height = static_cast<int>(Height);
  Font.GlyphCount = static_cast<int>(Count);
  Font.BytesPerGlyph = static_cast<int>(GlyphBytes);
  if (!TakeGlyphs(Data, Size, HeaderSize, Font)) return Fail(Error, "PSF 2 glyphs cut short");
  if (!(Flags & kPsf2HasUnicode)) return true;

  std::size_t Pos = HeaderSize + Font.Bitmaps.size();
  Font.Unicode.resize(Count);
  for (auto& List : Font.Unicode) {
    bool InSequence = false;
    for (;;) {
      if (Pos >= Size) return Fail(Error, "PSF 2 Unicode table cut short");
      if (Data[Pos] == kPsf2Separator) {
        ++Pos;
        break;
      }
      if (Data[Pos] == kPsf2StartSeq) {
        InSequence = true;
        ++Pos;
        continue;
      }
      char32_t CodePoint = 0;
      if (!DecodeUtf8(Data, Size, Pos, CodePoint)) return Fail(Error, "PSF 2 Unicode table holds malformed UTF-8");
      if (!InSequence) List.push_back(CodePoint);
    }
  }
  return true;
}

}  // namespace

int TPsfFont::InkPixels(int Glyph) const {
  int Ink = 0;
  const auto* Bytes = Bitmaps.data() + static_cast<std::size_t>(Glyph) * BytesPerGlyph;
  // Padding bits right of Width are not ink.
  const int LastBits = Width % 8 == 0 ? 8 : Width % 8;
  const std::uint8_t LastMask = static_cast<std::uint8_t>(0xFF00 >> LastBits);
  for (int Y = 0; Y < Height; ++Y) {
    for (int B = 0; B < RowBytes(); ++B) {
      std::uint8_t Value = Bytes[Y * RowBytes() + B];
      if (B == RowBytes() - 1) Value &= LastMask;
      Ink += std::popcount(Value);
    }
  }
  return Ink;
}

int TPsfFont::FindGlyph(char32_t CodePoint) const {
  for (std::size_t G = 0; G < Unicode.size(); ++G)
    if (std::find(Unicode[G].begin(), Unicode[G].end(), CodePoint) != Unicode[G].end()) return static_cast<int>(G);
  return -1;
}

bool ParsePsf(const std::uint8_t* Data, std::size_t Size, TPsfFont& Font, std::string& Error) {
  Font = TPsfFont{};
  bool Ok = false;
  if (Size >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, Data)) Ok = ParsePsf2(Data, Size, Font, Error);
  else if (Size >= 2 && std::equal(kPsf1Magic, kPsf1Magic + 2, Data)) Ok = ParsePsf1(Data, Size, Font, Error);
  else Error = "not a PSF font";
  if (!Ok) Font = TPsfFont{};
  return Ok;
}

bool LoadPsf(const std::string& FileName, TPsfFont& Font, std::string& Error) {
  std::unique_ptr<gzFile_s, int (*)(gzFile)> File(gzopen(FileName.c_str(), "rb"), &gzclose);
  if (!File) {
    Error = "cannot open " + FileName;
    return false;
  }
  std::vector<std::uint8_t> Data;
  std::uint8_t Chunk[16384];
  for (;;) {
    const int Got = gzread(File.get(), Chunk, sizeof Chunk);
    if (Got < 0) {
      Error = "cannot read " + FileName;
      return false;
    }
    if (Got == 0) break;
    if (Data.size() + static_cast<std::size_t>(Got) > kMaxFileBytes) {
      Error = FileName + " is too large for a console font";
      return false;
    }
    Data.insert(Data.end(), Chunk, Chunk + Got);
  }
  if (!ParsePsf(Data.data(), Data.size(), Font, Error)) {
    Error = FileName + ": " + Error;
    return false;
  }
  return true;
}
