#include "platform/Cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::u32string Decode(const std::string& Utf8);

// glibc's CP437 converter is an independent copy of Unicode's table.
char32_t IconvCp437(std::uint8_t Byte) {
  iconv_t Cd = iconv_open("UTF-32LE", "CP437");
  if (Cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char In[1] = {static_cast<char>(Byte)};
  unsigned char Out[4] = {};
  char* InPtr = In;
  char* OutPtr = reinterpret_cast<char*>(Out);
  std::size_t InLeft = 1, OutLeft = 4;
  const std::size_t Done = iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft);
  iconv_close(Cd);
  if (Done == static_cast<std::size_t>(-1)) return 0;
  return static_cast<char32_t>(Out[0] | Out[1] << 8 | Out[2] << 16 | Out[3] << 24);
}

TEST(Cp437, PrintableRangeMatchesTheSystemTable) {
  for (int B = 0x20; B < 0xFF; ++B) {
    if (B == 0x7F) continue;
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(B)), IconvCp437(static_cast<std::uint8_t>(B))) << std::hex << B;
  }
}

TEST(Cp437, ControlRangeShowsThePcSymbolsAndEndsAreBlank) {
  const std::u32string Symbols = Decode("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  ASSERT_EQ(Symbols.size(), 31u);
  for (int B = 1; B < 0x20; ++B)
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(B)), Symbols[static_cast<std::size_t>(B - 1)]) << B;
  EXPECT_EQ(Cp437ToUnicode(0x0A), U'\u25D9');
  EXPECT_EQ(Cp437ToUnicode(0x1C), U'\u221F');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U' ');
}

TEST(Cp437, Utf8EncodingRoundTripsEveryLength) {
  for (char32_t Code : {U'A', U'\u00B7', U'\u2588', U'\U0001F600'}) {
    char Buffer[4];
    const int Length = EncodeUtf8(Code, Buffer);
    EXPECT_EQ(Decode(std::string(Buffer, static_cast<std::size_t>(Length))), std::u32string(1, Code));
  }
}

std::u32string Decode(const std::string& Utf8) {
  std::u32string Out;
  for (std::size_t I = 0; I < Utf8.size();) {
    const auto B = static_cast<unsigned char>(Utf8[I]);
    const int Extra = B < 0x80 ? 0 : B < 0xE0 ? 1 : B < 0xF0 ? 2 : 3;
    char32_t Code = Extra == 0 ? B : B & (0x3F >> Extra);
    for (int K = 1; K <= Extra; ++K)
      Code = (Code << 6) | (static_cast<unsigned char>(Utf8[I + static_cast<std::size_t>(K)]) & 0x3F);
    Out += Code;
    I += static_cast<std::size_t>(Extra) + 1;
  }
  return Out;
}

}  // namespace
