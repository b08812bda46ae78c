#include "platform/TermEncoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "TermScreen.h"
#include "platform/Cp437.h"

namespace {

// The console palette by attribute index (1 blue, 2 green, 4 red, 8 bright).
constexpr std::int32_t kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                                       0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

using TFrame = std::vector<TCharInfo>;

// Every glyph and attribute appears; colours hold for runs of a few cells.
TFrame Pattern() {
  TFrame F(kConsoleCells);
  // Cell (5, 1) gets glyph 5*7 + 13 = 48 and attribute 17 + 29 = 0x2E. The attribute holds for
  // five columns, which gives the encoder runs to save colour codes on.
  for (int Y = 0; Y < kConsoleHeight; ++Y)
    for (int X = 0; X < kConsoleWidth; ++X)
      F[static_cast<std::size_t>(Y * kConsoleWidth + X)] = TCharInfo{static_cast<std::uint16_t>((X * 7 + Y * 13) & 0xFF),
                                                                     static_cast<std::uint16_t>(((X / 5) * 17 + Y * 29) & 0xFF)};
  return F;
}

// Cells lie row by row, so (54, 29) is index 29*80 + 54 = 2374. The reference lets a test change
// one cell between two Encode calls.
TCharInfo& CellOf(TFrame& F, int X, int Y) { return F[static_cast<std::size_t>(Y * kConsoleWidth + X)]; }

void ExpectScreenShows(const TTermScreen& S, const TFrame& F) {
  EXPECT_TRUE(S.Problems.empty()) << S.Problems.front();
  EXPECT_FALSE(S.InSync);
  int Wrong = 0;
  for (int Y = 0; Y < std::min(S.Rows(), kConsoleHeight); ++Y)
    for (int X = 0; X < std::min(S.Columns(), kConsoleWidth); ++X) {
      const TCharInfo& C = F[static_cast<std::size_t>(Y * kConsoleWidth + X)];
      const TTermScreen::TCell& Shown = S.At(X, Y);
      const bool Same = Shown.Code == Cp437ToUnicode(static_cast<std::uint8_t>(C.Char & 0xFF)) &&
                        Shown.Fore == kPalette[C.Attributes & 15] && Shown.Back == kPalette[C.Attributes >> 4];
      if (!Same && ++Wrong <= 3) ADD_FAILURE() << "cell " << X << "," << Y;
    }
  EXPECT_EQ(Wrong, 0);
}

// An empty string fails both checks, so this also proves that something was sent.
void ExpectWrapped(std::string_view Bytes) {
  EXPECT_TRUE(Bytes.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(Bytes.ends_with("\x1b[?2026l"));
}

class TermEncoderModes : public ::testing::TestWithParam<TColorMode> {};

TEST_P(TermEncoderModes, FramesReplayIntoTheCellsTheyCameFrom) {
  TTermEncoder E(GetParam());
  TTermScreen S(kConsoleWidth, kConsoleHeight);
  TFrame F = Pattern();

  const std::string_view First = E.Encode(F.data());
  ExpectWrapped(First);
  S.Feed(First);
  ExpectScreenShows(S, F);

  CellOf(F, 37, 21) = TCharInfo{0x1C, 0x9E};
  S.Moves = 0;
  const std::string_view One = E.Encode(F.data());
  ExpectWrapped(One);
  EXPECT_LE(One.size(), 16u + 8 + 36 + 3);
  S.Feed(One);
  EXPECT_EQ(S.Moves, 1);
  ExpectScreenShows(S, F);

  EXPECT_TRUE(E.Encode(F.data()).empty());

  // After a resize the terminal may show anything: everything is sent again.
  E.Resize(kConsoleWidth, kConsoleHeight);
  TTermScreen Fresh(kConsoleWidth, kConsoleHeight);
  Fresh.Feed(E.Encode(F.data()));
  ExpectScreenShows(Fresh, F);
}

TEST_P(TermEncoderModes, SmallerTerminalShowsTheTopLeftWithoutWritingOutside) {
  TTermEncoder E(GetParam());
  E.Resize(30, 10);
  TTermScreen S(30, 10);
  TFrame F = Pattern();
  S.Feed(E.Encode(F.data()));
  ExpectScreenShows(S, F);
  EXPECT_EQ(S.SyncBegins, 1);

  CellOf(F, 70, 5) = TCharInfo{0x41, 0x12};  // beside the terminal
  CellOf(F, 5, 40) = TCharInfo{0x41, 0x12};  // below it
  EXPECT_TRUE(E.Encode(F.data()).empty());
  CellOf(F, 29, 9) = TCharInfo{0xFA, 0x0F};  // its last cell
  S.Feed(E.Encode(F.data()));
  ExpectScreenShows(S, F);

  E.Resize(100, 60);
  TTermScreen Large(100, 60);
  Large.Feed(E.Encode(F.data()));
  ExpectScreenShows(Large, F);
  EXPECT_EQ(Large.At(85, 55).Code, U' ');
}

TEST_P(TermEncoderModes, ColourCodesOnlyWhereTheyChange) {
  TTermEncoder E(GetParam());
  TTermScreen S(kConsoleWidth, kConsoleHeight);
  TFrame F(kConsoleCells, TCharInfo{0xB1, 0x1E});
  S.Feed(E.Encode(F.data()));
  ASSERT_EQ(S.Sgrs.size(), 2u);  // the reset, then both colours once
  EXPECT_EQ(S.Sgrs[0], "0");

  for (TCharInfo& C : F) C.Char = 0xB2;
  S.Sgrs.clear();
  S.Feed(E.Encode(F.data()));
  EXPECT_TRUE(S.Sgrs.empty());

  CellOf(F, 10, 3).Attributes = 0x4E;  // the background alone changes, then back
  S.Sgrs.clear();
  S.Feed(E.Encode(F.data()));
  const std::string Back = GetParam() == TColorMode::TrueColor ? "48;2;128;0;0" : "41";
  EXPECT_EQ(S.Sgrs, (std::vector<std::string>{Back}));
  ExpectScreenShows(S, F);
}

TEST_P(TermEncoderModes, RandomFrameSequencesAndResizesStayInStep) {
  std::mt19937 Rng(7);
  const std::pair<int, int> Sizes[] = {{80, 50}, {81, 50}, {79, 51}, {40, 12}, {120, 60}, {1, 1}};
  TTermEncoder E(GetParam());
  auto Screen = std::make_unique<TTermScreen>(kConsoleWidth, kConsoleHeight);
  TFrame F = Pattern();
  for (int Step = 0; Step < 60; ++Step) {
    if (Rng() % 8 == 0) {
      const auto [W, H] = Sizes[Rng() % std::size(Sizes)];
      E.Resize(W, H);
      Screen = std::make_unique<TTermScreen>(W, H);
    }
    // A run of changes, some cells set to what they already were.
    const int Changes = static_cast<int>(Rng() % 400);
    for (int I = 0; I < Changes; ++I) {
      TCharInfo& C = F[Rng() % F.size()];
      if (Rng() % 4 != 0) C = TCharInfo{static_cast<std::uint16_t>(Rng() & 0xFFFF), static_cast<std::uint16_t>(Rng() & 0xFF)};
    }
    Screen->Feed(E.Encode(F.data()));
    SCOPED_TRACE(Step);
    ExpectScreenShows(*Screen, F);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BothColourModes, TermEncoderModes, ::testing::Values(TColorMode::Ansi16, TColorMode::TrueColor),
                         [](const auto& Info) { return Info.param == TColorMode::TrueColor ? "TrueColor" : "Ansi16"; });

TEST(TermEncoder, SixteenColoursSwapTheRedAndBlueBits) {
  TTermEncoder E(TColorMode::Ansi16);
  TTermScreen S(kConsoleWidth, kConsoleHeight);
  TFrame F(kConsoleCells, TCharInfo{0x20, 0x00});
  CellOf(F, 0, 0) = TCharInfo{0x41, 0x1C};  // light red on blue
  CellOf(F, 1, 0) = TCharInfo{0x41, 0xE3};  // cyan on light yellow
  S.Feed(E.Encode(F.data()));
  EXPECT_EQ(S.Sgrs[1], "91;44");
  EXPECT_EQ(S.Sgrs[2], "36;103");
}

TEST(TermEncoder, ColourModeComesFromColorTerm) {
  EXPECT_EQ(ColorModeFromEnvironment("truecolor"), TColorMode::TrueColor);
  EXPECT_EQ(ColorModeFromEnvironment("24bit"), TColorMode::TrueColor);
  for (const char* Other : {"", "256color", "yes"}) EXPECT_EQ(ColorModeFromEnvironment(Other), TColorMode::Ansi16) << Other;
  EXPECT_EQ(ColorModeFromEnvironment(nullptr), TColorMode::Ansi16);
}

}  // namespace
