#include "common/Psf.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <zlib.h>

#include "PsfFixture.h"

using psffixture::Psf1;
using psffixture::Psf2;

namespace {

TPsfFont Parse(const std::vector<std::uint8_t>& Data) {
  TPsfFont Font;
  std::string Error;
  EXPECT_TRUE(ParsePsf(Data.data(), Data.size(), Font, Error)) << Error;
  return Font;
}

TEST(Psf, Version1GlyphsAndUnicodeTable) {
  const std::vector<std::vector<std::uint16_t>> Unicode = {{0x0020}, {0x2584, 0xFFFE, 0x0041, 0x0301}, {0x0041}};
  const TPsfFont Font = Parse(Psf1(3, {{0}, {0x80, 0x01, 0xC0}}, &Unicode));
  EXPECT_EQ(Font.Width, 8);
  EXPECT_EQ(Font.Height, 3);
  EXPECT_EQ(Font.GlyphCount, 256);
  EXPECT_TRUE(Font.Pixel(1, 0, 0));
  EXPECT_FALSE(Font.Pixel(1, 7, 0));
  EXPECT_TRUE(Font.Pixel(1, 7, 1));
  EXPECT_FALSE(Font.Pixel(1, 0, 1));
  EXPECT_TRUE(Font.Pixel(1, 1, 2));
  EXPECT_EQ(Font.InkPixels(1), 4);
  EXPECT_EQ(Font.FindGlyph(0x2584), 1);
  // A code point inside a sequence does not name the glyph.
  EXPECT_EQ(Font.FindGlyph(0x0041), 2);
  EXPECT_EQ(Font.FindGlyph(0x263A), -1);
}

TEST(Psf, Version1Mode512HasTwiceTheGlyphs) {
  std::vector<std::uint8_t> Data = {0x36, 0x04, 0x01, 2};
  Data.resize(4 + 512 * 2, 0);
  Data.back() = 0x01;
  const TPsfFont Font = Parse(Data);
  EXPECT_EQ(Font.GlyphCount, 512);
  EXPECT_FALSE(Font.HasUnicode());
  EXPECT_TRUE(Font.Pixel(511, 7, 1));
}

TEST(Psf, Version2WideGlyphsIgnorePaddingBits) {
  // 10 pixels wide: two bytes a row, the last six bits of the second padding.
  const std::string Unicode =
      "\xC3\xA9\xFF\xE2\x96\x84\xFE"
      "A\xCC\x81\xFF"
      "A\xFF";
  const TPsfFont Font = Parse(Psf2(10, 2, 3, {0xFF, 0xFF, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0}, &Unicode, 40));
  EXPECT_EQ(Font.Width, 10);
  EXPECT_EQ(Font.Height, 2);
  EXPECT_EQ(Font.GlyphCount, 3);
  EXPECT_EQ(Font.InkPixels(0), 10);
  EXPECT_TRUE(Font.Pixel(1, 9, 0));
  EXPECT_FALSE(Font.Pixel(1, 8, 0));
  EXPECT_EQ(Font.InkPixels(1), 1);
  EXPECT_EQ(Font.FindGlyph(0xE9), 0);
  EXPECT_EQ(Font.FindGlyph(0x2584), 1);
  EXPECT_EQ(Font.FindGlyph('A'), 2);
}

TEST(Psf, MalformedFontsAreRejected) {
  const std::vector<std::vector<std::uint16_t>> Unicode = {{0x20}};
  std::vector<std::uint8_t> Psf1CutTable = Psf1(2, {}, &Unicode);
  Psf1CutTable.pop_back();
  std::vector<std::uint8_t> Psf1CutGlyphs = Psf1(2, {});
  Psf1CutGlyphs.pop_back();
  std::vector<std::uint8_t> Psf1Short512 = Psf1(2, {});
  Psf1Short512[2] = 0x01;
  std::vector<std::uint8_t> Psf2Glyphs(3 * 4, 0);
  std::vector<std::uint8_t> Psf2BadGlyphBytes = Psf2(10, 2, 3, Psf2Glyphs);
  Psf2BadGlyphBytes[20] = 3;
  std::vector<std::uint8_t> Psf2SmallHeader = Psf2(10, 2, 3, Psf2Glyphs);
  Psf2SmallHeader[8] = 28;
  std::vector<std::uint8_t> Psf2HeaderPastEnd = Psf2(10, 2, 3, Psf2Glyphs);
  Psf2HeaderPastEnd[9] = 0x10;
  const std::string Unterminated =
      "A\xFF"
      "B\xFF"
      "C";
  const std::string StrayContinuation =
      "\x80\xFF"
      "B\xFF"
      "C\xFF";
  const std::string CutUtf8 =
      "A\xFF"
      "B\xFF"
      "\xE2\x96";
  std::vector<std::uint8_t> Psf2CutHeader = Psf2(8, 1, 1, {0});
  Psf2CutHeader.resize(31);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Data;
  } Cases[] = {
      {"empty", {}},
      {"not a font", {0x1F, 0x8B, 0x08, 0x00}},
      {"PSF 1 header cut short", {0x36, 0x04, 0x00}},
      {"PSF 1 height 0", {0x36, 0x04, 0x00, 0x00}},
      {"PSF 1 glyphs cut short", Psf1CutGlyphs},
      {"PSF 1 512 glyphs announced, 256 present", Psf1Short512},
      {"PSF 1 Unicode table cut short", Psf1CutTable},
      {"PSF 2 header cut short", Psf2CutHeader},
      {"PSF 2 no glyphs", Psf2(8, 1, 0, {})},
      {"PSF 2 absurd glyph count", Psf2(8, 1, 0xFFFFFFFF, {0})},
      {"PSF 2 glyph wider than any console font", Psf2(65, 1, 1, std::vector<std::uint8_t>(9, 0))},
      {"PSF 2 bytes per glyph disagree with the size", Psf2BadGlyphBytes},
      {"PSF 2 header size below 32", Psf2SmallHeader},
      {"PSF 2 header size past the end", Psf2HeaderPastEnd},
      {"PSF 2 glyphs cut short", Psf2(10, 2, 3, std::vector<std::uint8_t>(11, 0))},
      {"PSF 2 Unicode table unterminated", Psf2(10, 2, 3, Psf2Glyphs, &Unterminated)},
      {"PSF 2 stray UTF-8 continuation byte", Psf2(10, 2, 3, Psf2Glyphs, &StrayContinuation)},
      {"PSF 2 UTF-8 character cut short", Psf2(10, 2, 3, Psf2Glyphs, &CutUtf8)},
  };
  for (const TCase& C : Cases) {
    TPsfFont Font;
    Font.GlyphCount = 7;
    std::string Error;
    EXPECT_FALSE(ParsePsf(C.Data.data(), C.Data.size(), Font, Error)) << C.Name;
    EXPECT_FALSE(Error.empty()) << C.Name;
    EXPECT_EQ(Font.GlyphCount, 0) << C.Name;
    EXPECT_TRUE(Font.Bitmaps.empty()) << C.Name;
  }
}

class PsfFiles : public ::testing::Test {
protected:
  const std::vector<std::vector<std::uint16_t>> FUnicode = {{0x20}, {0x2580}};
  // Built from FUnicode, so it has to be declared after it: members are initialised in order of
  // declaration.
  const std::vector<std::uint8_t> FData = Psf1(4, {{0}, {0xF0, 0x0F, 0, 0}}, &FUnicode);
  const std::string FPlain = ::testing::TempDir() + "psf_plain.psf";
  const std::string FZipped = ::testing::TempDir() + "psf_zipped.psf.gz";

  void SetUp() override {
    FILE* File = std::fopen(FPlain.c_str(), "wb");
    ASSERT_NE(File, nullptr);
    ASSERT_EQ(std::fwrite(FData.data(), 1, FData.size(), File), FData.size());
    std::fclose(File);
    gzFile Zipped = gzopen(FZipped.c_str(), "wb");
    ASSERT_NE(Zipped, nullptr);
    ASSERT_EQ(gzwrite(Zipped, FData.data(), static_cast<unsigned>(FData.size())), static_cast<int>(FData.size()));
    gzclose(Zipped);
  }
  void TearDown() override {
    std::remove(FPlain.c_str());
    std::remove(FZipped.c_str());
  }
};

TEST_F(PsfFiles, PlainAndGzipFilesLoadAlike) {
  for (const std::string& Path : {FPlain, FZipped}) {
    TPsfFont Font;
    std::string Error;
    ASSERT_TRUE(LoadPsf(Path, Font, Error)) << Error;
    EXPECT_EQ(Font.Height, 4) << Path;
    EXPECT_EQ(Font.FindGlyph(0x2580), 1) << Path;
    EXPECT_EQ(Font.InkPixels(1), 8) << Path;
  }
}

TEST_F(PsfFiles, MissingOrDamagedFileFailsWithItsName) {
  const std::string Missing = ::testing::TempDir() + "no_such_font.psf.gz";
  const std::string Damaged = ::testing::TempDir() + "psf_damaged.psf";
  FILE* File = std::fopen(Damaged.c_str(), "wb");
  ASSERT_NE(File, nullptr);
  std::fwrite(FData.data(), 1, 100, File);
  std::fclose(File);
  for (const std::string& Path : {Missing, Damaged}) {
    TPsfFont Font;
    std::string Error;
    EXPECT_FALSE(LoadPsf(Path, Font, Error));
    EXPECT_NE(Error.find(Path), std::string::npos) << Error;
  }
  std::remove(Damaged.c_str());
}

TEST(Psf, ConsoleDataDefaultFont) {
  TPsfFont Font;
  std::string Error;
  ASSERT_TRUE(LoadPsf("/usr/share/consolefonts/default8x16.psf.gz", Font, Error)) << Error;
  EXPECT_EQ(Font.GlyphCount, 256);
  ASSERT_TRUE(Font.HasUnicode());
  // Code-page-437 order; the lower half block is 9 of 16 rows.
  EXPECT_EQ(Font.FindGlyph(0x2584), 0xDC);
  EXPECT_EQ(Font.InkPixels(0xDC), 9 * 8);
  EXPECT_FALSE(Font.Pixel(0xDC, 0, 6));
  EXPECT_TRUE(Font.Pixel(0xDC, 0, 7));
}

}  // namespace
