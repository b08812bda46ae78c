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
  for (int N = 1; N <= kMaxChannelBits; ++N) {
    EXPECT_EQ(ChannelExpand[N][0], 0) << N;
    EXPECT_EQ(ChannelExpand[N][ChannelMask[N]], 255) << N;
  }
  EXPECT_EQ(ChannelExpand[8][200], 200);
}

TEST(PixelFormats, BitsFitTheirBytes) {
  for (int F = 0; F < kPixelFormatCount; ++F) {
    int Bits = 0;
    for (int B : PixelFormatBits[F]) Bits += B;
    EXPECT_LE(Bits, 8 * PixelFormatBytes[F]) << F;
  }
}

struct TUnpackCase {
  TPixelFormat Format;
  std::uint32_t Packed;
  std::uint32_t Stored;
};

TEST(UnpackPixel, Formats) {
  const TUnpackCase Cases[] = {
      {pfR5G6B5, 0xF800, 0xFFFF0000u},        {pfR5G6B5, 0x001F, 0xFF0000FFu},   {pfR5G6B5, 0x07E0, 0xFF00FF00u},
      {pfA1R5G5B5, 0x8000, 0xFF000000u},      {pfA1R5G5B5, 0x7C00, 0x00FF0000u}, {pfR2G3B3, 0xC0, 0xFFFF0000u},
      {pfR2G3B3, 0x07, 0xFF0000FFu},          {pfR2G3B3, 0x38, 0xFF00FF00u},     {pfX1R5G5B5, 0x8001, 0xFF000008u},
      {pfX4R4G4B4, 0xF12, 0xFFFF1122u},       {pfA4R4G4B4, 0x1234, 0x11223344u}, {pfA8R2G3B3, 0x80C1, 0x80FF0024u},
      {pfA2R2G2B2, 0x1B, 0x0055AAFFu},        {pfA8, 0x7F, 0x7FFFFFFFu},         {pfX8R8G8B8, 0x00123456u, 0xFF123456u},
      {pfA8R8G8B8, 0x01234567u, 0x01234567u},
  };
  for (const TUnpackCase& C : Cases)
    EXPECT_EQ(UnpackPixel(&C.Packed, C.Format), C.Stored) << int(C.Format) << " " << std::hex << C.Packed;
}

// The shortcuts must agree with the general unpacking, and no format writes
// past Count.
TEST(ConvertPixels, AgreesWithUnpackAndStaysInBounds) {
  std::uint8_t Src[4 * 7];
  for (int I = 0; I < int(sizeof Src); ++I) Src[I] = static_cast<std::uint8_t>(I * 37 + 11);
  for (int F = 0; F < pfUnknown; ++F) {
    const auto Fmt = static_cast<TPixelFormat>(F);
    std::uint32_t Out[8];
    for (auto& O : Out) O = 0xDEADBEEFu;
    ConvertPixels(Src, Out, 7, Fmt);
    for (int I = 0; I < 7; ++I)
      EXPECT_EQ(Out[I], UnpackPixel(Src + I * PixelFormatBytes[F], Fmt)) << F << " pixel " << I;
    EXPECT_EQ(Out[7], 0xDEADBEEFu) << F;
  }
  const std::uint8_t Alpha[3] = {0x00, 0x7F, 0xFF};
  std::uint32_t Out[3];
  ConvertPixels(Alpha, Out, 3, pfA8);
  EXPECT_EQ(Out[0], 0x00FFFFFFu);
  EXPECT_EQ(Out[1], 0x7FFFFFFFu);
  EXPECT_EQ(Out[2], 0xFFFFFFFFu);
}

}  // namespace
