#include "raster/KestrixConv.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelExpand, ScalesToFullRange) {
  EXPECT_EQ(ChannelExpand[5][1], 8);
  EXPECT_EQ(ChannelExpand[5][2], 16);
  EXPECT_EQ(ChannelExpand[5][3], 25);
  EXPECT_EQ(ChannelExpand[6][11], 45);
  EXPECT_EQ(ChannelExpand[3][2], 73);
  EXPECT_EQ(ChannelExpand[0][0], 255);
  for (int n = 1; n <= kMaxChannelBits; ++n) {
    EXPECT_EQ(ChannelExpand[n][0], 0) << n;
    EXPECT_EQ(ChannelExpand[n][ChannelMask[n]], 255) << n;
  }
  EXPECT_EQ(ChannelExpand[8][200], 200);
}

TEST(PixelFormats, BitsFitTheirBytes) {
  for (int f = 0; f < kPixelFormatCount; ++f) {
    int bits = 0;
    for (int b : PixelFormatBits[f]) bits += b;
    EXPECT_LE(bits, 8 * PixelFormatBytes[f]) << f;
  }
}

struct TUnpackCase {
  TPixelFormat Format;
  std::uint32_t Packed;
  std::uint32_t Stored;
};

TEST(UnpackPixel, Formats) {
  const TUnpackCase cases[] = {
      {pfR5G6B5, 0xF800, 0xFFFF0000u},        {pfR5G6B5, 0x001F, 0xFF0000FFu},   {pfR5G6B5, 0x07E0, 0xFF00FF00u},
      {pfA1R5G5B5, 0x8000, 0xFF000000u},      {pfA1R5G5B5, 0x7C00, 0x00FF0000u}, {pfR2G3B3, 0xC0, 0xFFFF0000u},
      {pfR2G3B3, 0x07, 0xFF0000FFu},          {pfR2G3B3, 0x38, 0xFF00FF00u},     {pfX1R5G5B5, 0x8001, 0xFF000008u},
      {pfX4R4G4B4, 0xF12, 0xFFFF1122u},       {pfA4R4G4B4, 0x1234, 0x11223344u}, {pfA8R2G3B3, 0x80C1, 0x80FF0024u},
      {pfA2R2G2B2, 0x1B, 0x0055AAFFu},        {pfA8, 0x7F, 0x7FFFFFFFu},         {pfX8R8G8B8, 0x00123456u, 0xFF123456u},
      {pfA8R8G8B8, 0x01234567u, 0x01234567u},
  };
  for (const TUnpackCase& c : cases)
    EXPECT_EQ(UnpackPixel(&c.Packed, c.Format), c.Stored) << int(c.Format) << " " << std::hex << c.Packed;
}

// The shortcuts must agree with the general unpacking, and no format writes
// past Count.
TEST(ConvertPixels, AgreesWithUnpackAndStaysInBounds) {
  std::uint8_t src[4 * 7];
  for (int i = 0; i < int(sizeof src); ++i) src[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (int f = 0; f < pfUnknown; ++f) {
    const auto fmt = static_cast<TPixelFormat>(f);
    std::uint32_t out[8];
    for (auto& o : out) o = 0xDEADBEEFu;
    ConvertPixels(src, out, 7, fmt);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(out[i], UnpackPixel(src + i * PixelFormatBytes[f], fmt)) << f << " pixel " << i;
    EXPECT_EQ(out[7], 0xDEADBEEFu) << f;
  }
  const std::uint8_t alpha[3] = {0x00, 0x7F, 0xFF};
  std::uint32_t out[3];
  ConvertPixels(alpha, out, 3, pfA8);
  EXPECT_EQ(out[0], 0x00FFFFFFu);
  EXPECT_EQ(out[1], 0x7FFFFFFFu);
  EXPECT_EQ(out[2], 0xFFFFFFFFu);
}

}  // namespace
