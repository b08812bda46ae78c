#include "common/Psf.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <zlib.h>

#include "PsfFixture.h"

using psffixture::Psf1;
using psffixture::Psf2;

namespace {

TPsfFont Parse(const std::vector<std::uint8_t>& Data) {
  TPsfFont font;
  std::string error;
  EXPECT_TRUE(ParsePsf(Data.data(), Data.size(), font, error)) << error;
  return font;
}

TEST(Psf, Version1GlyphsAndUnicodeTable) {
  const std::vector<std::vector<std::uint16_t>> unicode = {{0x0020}, {0x2584, 0xFFFE, 0x0041, 0x0301}, {0x0041}};
  const TPsfFont font = Parse(Psf1(3, {{0}, {0x80, 0x01, 0xC0}}, &unicode));
  EXPECT_EQ(font.Width, 8);
  EXPECT_EQ(font.Height, 3);
  EXPECT_EQ(font.GlyphCount, 256);
  EXPECT_TRUE(font.Pixel(1, 0, 0));
  EXPECT_FALSE(font.Pixel(1, 7, 0));
  EXPECT_TRUE(font.Pixel(1, 7, 1));
  EXPECT_FALSE(font.Pixel(1, 0, 1));
  EXPECT_TRUE(font.Pixel(1, 1, 2));
  EXPECT_EQ(font.InkPixels(1), 4);
  EXPECT_EQ(font.FindGlyph(0x2584), 1);
  // A code point inside a sequence does not name the glyph.
  EXPECT_EQ(font.FindGlyph(0x0041), 2);
  EXPECT_EQ(font.FindGlyph(0x263A), -1);
}

TEST(Psf, Version1Mode512HasTwiceTheGlyphs) {
  std::vector<std::uint8_t> data = {0x36, 0x04, 0x01, 2};
  data.resize(4 + 512 * 2, 0);
  data.back() = 0x01;
  const TPsfFont font = Parse(data);
  EXPECT_EQ(font.GlyphCount, 512);
  EXPECT_FALSE(font.HasUnicode());
  EXPECT_TRUE(font.Pixel(511, 7, 1));
}

TEST(Psf, Version2WideGlyphsIgnorePaddingBits) {
  // 10 pixels wide: two bytes a row, the last six bits of the second padding.
  const std::string unicode =
      "\xC3\xA9\xFF\xE2\x96\x84\xFE"
      "A\xCC\x81\xFF"
      "A\xFF";
  const TPsfFont font = Parse(Psf2(10, 2, 3, {0xFF, 0xFF, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0}, &unicode, 40));
  EXPECT_EQ(font.Width, 10);
  EXPECT_EQ(font.Height, 2);
  EXPECT_EQ(font.GlyphCount, 3);
  EXPECT_EQ(font.InkPixels(0), 10);
  EXPECT_TRUE(font.Pixel(1, 9, 0));
  EXPECT_FALSE(font.Pixel(1, 8, 0));
  EXPECT_EQ(font.InkPixels(1), 1);
  EXPECT_EQ(font.FindGlyph(0xE9), 0);
  EXPECT_EQ(font.FindGlyph(0x2584), 1);
  EXPECT_EQ(font.FindGlyph('A'), 2);
}

TEST(Psf, MalformedFontsAreRejected) {
  const std::vector<std::vector<std::uint16_t>> unicode = {{0x20}};
  std::vector<std::uint8_t> psf1CutTable = Psf1(2, {}, &unicode);
  psf1CutTable.pop_back();
  std::vector<std::uint8_t> psf1CutGlyphs = Psf1(2, {});
  psf1CutGlyphs.pop_back();
  std::vector<std::uint8_t> psf1Short512 = Psf1(2, {});
  psf1Short512[2] = 0x01;
  std::vector<std::uint8_t> psf2Glyphs(3 * 4, 0);
  std::vector<std::uint8_t> psf2BadGlyphBytes = Psf2(10, 2, 3, psf2Glyphs);
  psf2BadGlyphBytes[20] = 3;
  std::vector<std::uint8_t> psf2SmallHeader = Psf2(10, 2, 3, psf2Glyphs);
  psf2SmallHeader[8] = 28;
  std::vector<std::uint8_t> psf2HeaderPastEnd = Psf2(10, 2, 3, psf2Glyphs);
  psf2HeaderPastEnd[9] = 0x10;
  const std::string unterminated =
      "A\xFF"
      "B\xFF"
      "C";
  const std::string strayContinuation =
      "\x80\xFF"
      "B\xFF"
      "C\xFF";
  const std::string cutUtf8 =
      "A\xFF"
      "B\xFF"
      "\xE2\x96";
  std::vector<std::uint8_t> psf2CutHeader = Psf2(8, 1, 1, {0});
  psf2CutHeader.resize(31);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Data;
  } cases[] = {
      {"empty", {}},
      {"not a font", {0x1F, 0x8B, 0x08, 0x00}},
      {"PSF 1 header cut short", {0x36, 0x04, 0x00}},
      {"PSF 1 height 0", {0x36, 0x04, 0x00, 0x00}},
      {"PSF 1 glyphs cut short", psf1CutGlyphs},
      {"PSF 1 512 glyphs announced, 256 present", psf1Short512},
      {"PSF 1 Unicode table cut short", psf1CutTable},
      {"PSF 2 header cut short", psf2CutHeader},
      {"PSF 2 no glyphs", Psf2(8, 1, 0, {})},
      {"PSF 2 absurd glyph count", Psf2(8, 1, 0xFFFFFFFF, {0})},
      {"PSF 2 glyph wider than any console font", Psf2(65, 1, 1, std::vector<std::uint8_t>(9, 0))},
      {"PSF 2 bytes per glyph disagree with the size", psf2BadGlyphBytes},
      {"PSF 2 header size below 32", psf2SmallHeader},
      {"PSF 2 header size past the end", psf2HeaderPastEnd},
      {"PSF 2 glyphs cut short", Psf2(10, 2, 3, std::vector<std::uint8_t>(11, 0))},
      {"PSF 2 Unicode table unterminated", Psf2(10, 2, 3, psf2Glyphs, &unterminated)},
      {"PSF 2 stray UTF-8 continuation byte", Psf2(10, 2, 3, psf2Glyphs, &strayContinuation)},
      {"PSF 2 UTF-8 character cut short", Psf2(10, 2, 3, psf2Glyphs, &cutUtf8)},
  };
  for (const TCase& c : cases) {
    TPsfFont font;
    font.GlyphCount = 7;
    std::string error;
    EXPECT_FALSE(ParsePsf(c.Data.data(), c.Data.size(), font, error)) << c.Name;
    EXPECT_FALSE(error.empty()) << c.Name;
    EXPECT_EQ(font.GlyphCount, 0) << c.Name;
    EXPECT_TRUE(font.Bitmaps.empty()) << c.Name;
  }
}

class PsfFiles : public ::testing::Test {
protected:
  const std::vector<std::vector<std::uint16_t>> FUnicode = {{0x20}, {0x2580}};
  const std::vector<std::uint8_t> FData = Psf1(4, {{0}, {0xF0, 0x0F, 0, 0}}, &FUnicode);
  const std::string FPlain = ::testing::TempDir() + "psf_plain.psf";
  const std::string FZipped = ::testing::TempDir() + "psf_zipped.psf.gz";

  void SetUp() override {
    FILE* file = std::fopen(FPlain.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(FData.data(), 1, FData.size(), file), FData.size());
    std::fclose(file);
    gzFile zipped = gzopen(FZipped.c_str(), "wb");
    ASSERT_NE(zipped, nullptr);
    ASSERT_EQ(gzwrite(zipped, FData.data(), static_cast<unsigned>(FData.size())), static_cast<int>(FData.size()));
    gzclose(zipped);
  }
  void TearDown() override {
    std::remove(FPlain.c_str());
    std::remove(FZipped.c_str());
  }
};

TEST_F(PsfFiles, PlainAndGzipFilesLoadAlike) {
  for (const std::string& path : {FPlain, FZipped}) {
    TPsfFont font;
    std::string error;
    ASSERT_TRUE(LoadPsf(path, font, error)) << error;
    EXPECT_EQ(font.Height, 4) << path;
    EXPECT_EQ(font.FindGlyph(0x2580), 1) << path;
    EXPECT_EQ(font.InkPixels(1), 8) << path;
  }
}

TEST_F(PsfFiles, MissingOrDamagedFileFailsWithItsName) {
  const std::string missing = ::testing::TempDir() + "no_such_font.psf.gz";
  const std::string damaged = ::testing::TempDir() + "psf_damaged.psf";
  FILE* file = std::fopen(damaged.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(FData.data(), 1, 100, file);
  std::fclose(file);
  for (const std::string& path : {missing, damaged}) {
    TPsfFont font;
    std::string error;
    EXPECT_FALSE(LoadPsf(path, font, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  std::remove(damaged.c_str());
}

TEST(Psf, ConsoleDataDefaultFont) {
  TPsfFont font;
  std::string error;
  ASSERT_TRUE(LoadPsf("/usr/share/consolefonts/default8x16.psf.gz", font, error)) << error;
  EXPECT_EQ(font.GlyphCount, 256);
  ASSERT_TRUE(font.HasUnicode());
  // Code-page-437 order; the lower half block is 9 of 16 rows.
  EXPECT_EQ(font.FindGlyph(0x2584), 0xDC);
  EXPECT_EQ(font.InkPixels(0xDC), 9 * 8);
  EXPECT_FALSE(font.Pixel(0xDC, 0, 6));
  EXPECT_TRUE(font.Pixel(0xDC, 0, 7));
}

}  // namespace
