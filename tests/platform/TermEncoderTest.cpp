#include "platform/TermEncoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "../support/CellLook.h"
#include "../support/PlacedCells.h"
#include "TermScreen.h"

// The mode by name, for short test names; found by argument lookup, so
// outside the unnamed namespace.
void PrintTo(TColorMode Mode, std::ostream* Out) { *Out << (Mode == TColorMode::TrueColor ? "TrueColor" : "Ansi16"); }

namespace {

using TFrame = std::vector<TCharInfo>;

// Every glyph and attribute appears; colours hold for runs of a few cells.
TFrame Pattern() {
  TFrame F(kConsoleCells);
  for (int Y = 0; Y < kConsoleHeight; ++Y)
    for (int X = 0; X < kConsoleWidth; ++X)
      F[static_cast<std::size_t>(Y * kConsoleWidth + X)] =
          TCharInfo{static_cast<std::uint16_t>((X * 7 + Y * 13) & 0xFF),
                    static_cast<std::uint16_t>(((X / 5) * 17 + Y * 29) & 0xFF)};
  return F;
}

TCharInfo& CellOf(TFrame& F, int X, int Y) { return F[static_cast<std::size_t>(Y * kConsoleWidth + X)]; }

// Every terminal cell, the surround included, looks as the frame placed there.
void ExpectScreenShows(const TTermScreen& S, const TFrame& F, int Width = 1) {
  EXPECT_TRUE(S.Problems.empty()) << S.Problems.front();
  EXPECT_FALSE(S.InSync);
  int Wrong = 0;
  for (int Y = 0; Y < S.Rows(); ++Y)
    for (int X = 0; X < S.Columns(); ++X) {
      const placed::TShown Want = placed::Expected(F, S.Columns(), S.Rows(), Width, X, Y);
      const TTermScreen::TCell& Shown = S.At(X, Y);
      const bool Same = look::Of(Shown.Code, Shown.Fore, Shown.Back) == look::Of(Want.Code, Want.Fore, Want.Back);
      if (!Same && ++Wrong <= 3) ADD_FAILURE() << "cell " << X << "," << Y;
    }
  EXPECT_EQ(Wrong, 0);
}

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
  E.Resize(kConsoleWidth, kConsoleHeight);  // the same size (a SIGWINCH that changed nothing)
  EXPECT_TRUE(E.Encode(F.data()).empty());

  // Once the terminal may show anything, everything is sent again.
  E.Invalidate();
  TTermScreen Fresh(kConsoleWidth, kConsoleHeight);
  Fresh.Feed(E.Encode(F.data()));
  ExpectScreenShows(Fresh, F);
}

TEST_P(TermEncoderModes, SmallerTerminalShowsTheCentreWithoutWritingOutside) {
  TTermEncoder E(GetParam());
  E.Resize(30, 10);  // shows cells 25..54 of rows 20..29
  TTermScreen S(30, 10);
  TFrame F = Pattern();
  S.Feed(E.Encode(F.data()));
  ExpectScreenShows(S, F);
  EXPECT_EQ(S.SyncBegins, 1);

  CellOf(F, 24, 25) = TCharInfo{0x41, 0x12};  // beside the terminal
  CellOf(F, 40, 30) = TCharInfo{0x41, 0x12};  // below it
  EXPECT_TRUE(E.Encode(F.data()).empty());
  CellOf(F, 54, 29) = TCharInfo{0xFA, 0x0F};  // its last cell
  S.Feed(E.Encode(F.data()));
  ExpectScreenShows(S, F);
  EXPECT_EQ(S.At(29, 9).Code, U'\u00B7');

  // Odd sizes cut a doubled cell in half at each side.
  E.Resize(31, 9, 2);
  TTermScreen Cut(31, 9);
  Cut.Feed(E.Encode(F.data()));
  ExpectScreenShows(Cut, F, 2);
}

TEST_P(TermEncoderModes, LargerTerminalCentresThePictureInBlack) {
  for (const int Width : {1, 2}) {
    TTermEncoder E(GetParam());
    E.Resize(171, 61, Width);
    TTermScreen S(171, 61);
    S.Feed(std::string(100, 'x'));  // what was there before
    TFrame F = Pattern();
    S.Feed(E.Encode(F.data()));
    ExpectScreenShows(S, F, Width);
    EXPECT_EQ(S.At(0, 0).Back, 0x000000);
    const int Left = (171 - 80 * Width) / 2;
    EXPECT_EQ(S.At(Left - 1, 5).Code, U' ');
  }
}

TEST(TermEncoder, SynchronizedUpdateOnlyWhereTheTerminalKnowsIt) {
  TFrame F = Pattern();
  TTermEncoder Plain(TColorMode::TrueColor, false);
  const std::string_view Bytes = Plain.Encode(F.data());
  EXPECT_EQ(Bytes.find("2026"), std::string_view::npos);
  TTermScreen S(kConsoleWidth, kConsoleHeight);
  S.Feed(Bytes);
  ExpectScreenShows(S, F);
  EXPECT_EQ(S.SyncBegins, 0);
}

TEST_P(TermEncoderModes, ColourCodesOnlyWhereTheyChange) {
  TTermEncoder E(GetParam());
  TTermScreen S(kConsoleWidth, kConsoleHeight);
  TFrame F(kConsoleCells, TCharInfo{0xB1, 0x1E});
  S.Feed(E.Encode(F.data()));
  ASSERT_EQ(S.Sgrs.size(), 3u);  // the reset, black for the erase, then both colours once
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
  struct TSize {
    int Columns, Rows, Width;
  };
  const TSize Sizes[] = {{80, 50, 1}, {81, 50, 1},  {79, 51, 1},  {40, 12, 1}, {120, 60, 1},
                         {1, 1, 1},   {160, 50, 2}, {163, 52, 2}, {99, 49, 2}, {1, 1, 2}};
  TTermEncoder E(GetParam());
  auto Screen = std::make_unique<TTermScreen>(kConsoleWidth, kConsoleHeight);
  TSize Size = Sizes[0];
  TFrame F = Pattern();
  for (int Step = 0; Step < 60; ++Step) {
    if (Rng() % 8 == 0) {
      Size = Sizes[Rng() % std::size(Sizes)];
      E.Resize(Size.Columns, Size.Rows, Size.Width);
      Screen = std::make_unique<TTermScreen>(Size.Columns, Size.Rows);
    }
    // A run of changes, some cells set to what they already were.
    const int Changes = static_cast<int>(Rng() % 400);
    for (int I = 0; I < Changes; ++I) {
      TCharInfo& C = F[Rng() % F.size()];
      if (Rng() % 4 != 0)
        C = TCharInfo{static_cast<std::uint16_t>(Rng() & 0xFFFF), static_cast<std::uint16_t>(Rng() & 0xFF)};
    }
    Screen->Feed(E.Encode(F.data()));
    SCOPED_TRACE(Step);
    ExpectScreenShows(*Screen, F, Size.Width);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BothColourModes, TermEncoderModes,
                         ::testing::Values(TColorMode::Ansi16, TColorMode::TrueColor));

// Cells that look the same drawn in other forms: a shade or half block with
// its colours swapped, a blank on the colour of a full block.
struct TTwins {
  TCharInfo A, B;
};
constexpr TTwins kTwins[] = {
    {{0xB0, 0x1E}, {0xB2, 0xE1}},  // light shade, dark shade
    {{0xDF, 0x4A}, {0xDC, 0xA4}},  // upper half, lower half
    {{0xDD, 0x52}, {0xDE, 0x25}},  // left half, right half
    {{0xDB, 0x0C}, {0x20, 0xC3}},  // full block, blank
    {{0x41, 0x66}, {0xFF, 0x60}},  // any glyph in one colour, blank
};

TEST(TermEncoder, FormsThatLookTheSameNeedOneColourCode) {
  for (const TTwins& T : kTwins) {
    TTermEncoder E(TColorMode::Ansi16);
    TTermScreen S(kConsoleWidth, kConsoleHeight);
    TFrame F(kConsoleCells);
    for (std::size_t I = 0; I < F.size(); ++I) F[I] = I % 2 ? T.A : T.B;
    S.Feed(E.Encode(F.data()));
    ExpectScreenShows(S, F);
    EXPECT_EQ(S.Sgrs.size(), 3u) << T.A.Char;  // the reset, black for the erase, the colours
  }
}

TEST(TermEncoder, CellsChangedIntoTheirTwinsSendNothing) {
  for (const TTwins& T : kTwins) {
    TTermEncoder E(TColorMode::TrueColor);
    TFrame F(kConsoleCells, T.A);
    E.Encode(F.data());
    for (std::size_t I = 0; I < F.size(); I += 3) F[I] = T.B;
    EXPECT_TRUE(E.Encode(F.data()).empty()) << T.A.Char;
  }
}

TEST_P(TermEncoderModes, WholeFramesLeaveTheErasedBlackAlone) {
  TTermEncoder E(GetParam());
  E.Resize(2 * kConsoleWidth, kConsoleHeight, 2);
  TTermScreen S(2 * kConsoleWidth, kConsoleHeight);
  TFrame F(kConsoleCells, TCharInfo{0x20, 0x07});
  CellOf(F, 40, 25) = TCharInfo{0xDB, 0x00};  // black too, drawn otherwise
  CellOf(F, 41, 25) = TCharInfo{0xFA, 0x0F};
  S.Feed(E.Encode(F.data()));
  ExpectScreenShows(S, F, 2);
  EXPECT_EQ(S.Moves, 1);
}

TEST(TermEncoder, SixteenColoursSwapTheRedAndBlueBits) {
  TTermEncoder E(TColorMode::Ansi16);
  TTermScreen S(kConsoleWidth, kConsoleHeight);
  TFrame F(kConsoleCells, TCharInfo{0x20, 0x00});
  CellOf(F, 0, 0) = TCharInfo{0x41, 0x1C};  // light red on blue
  CellOf(F, 1, 0) = TCharInfo{0x41, 0xE3};  // cyan on light yellow
  S.Feed(E.Encode(F.data()));
  EXPECT_EQ(S.Sgrs[2], "91;44");
  EXPECT_EQ(S.Sgrs[3], "36;103");
}

TEST(TermEncoder, ColourModeComesFromColorTerm) {
  EXPECT_EQ(ColorModeFromEnvironment("truecolor"), TColorMode::TrueColor);
  EXPECT_EQ(ColorModeFromEnvironment("24bit"), TColorMode::TrueColor);
  for (const char* Other : {"", "256color", "yes"})
    EXPECT_EQ(ColorModeFromEnvironment(Other), TColorMode::Ansi16) << Other;
  EXPECT_EQ(ColorModeFromEnvironment(nullptr), TColorMode::Ansi16);
}

}  // namespace
