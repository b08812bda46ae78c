// The encoder's bytes as a real terminal state machine (libvterm) shows them:
// every cell, the surround included, compared with the frame as placed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "VtermScreen.h"
#include "platform/TermEncoder.h"
#include "support/PlacedCells.h"

namespace {

using TFrame = std::vector<TCharInfo>;

// Every glyph and attribute appears; colours hold for runs of a few cells.
TFrame Pattern() {
  TFrame F(kConsoleCells);
  for (int I = 0; I < kConsoleCells; ++I) {
    const int X = I % kConsoleWidth, Y = I / kConsoleWidth;
    F[static_cast<std::size_t>(I)] = TCharInfo{static_cast<std::uint16_t>((X * 7 + Y * 13) & 0xFF),
                                               static_cast<std::uint16_t>(((X / 5) * 17 + Y * 29) & 0xFF)};
  }
  return F;
}

struct TPlace {
  TColorMode Mode;
  int Columns, Rows, Width;
};

std::string Name(const TPlace& P) {
  return std::string(P.Mode == TColorMode::TrueColor ? "24-bit " : "16-colour ") + std::to_string(P.Columns) + "x" +
         std::to_string(P.Rows) + (P.Width == 2 ? " square" : " single");
}

void ExpectShows(const TVtermScreen& S, const TFrame& F, const TPlace& P) {
  int Wrong = 0;
  for (int Y = 0; Y < P.Rows; ++Y)
    for (int X = 0; X < P.Columns; ++X) {
      const placed::TShown Want = placed::Expected(F, P.Columns, P.Rows, P.Width, X, Y);
      const TVtermScreen::TCell Got = S.At(X, Y);
      const bool Picture = Want.Fore >= 0;
      const bool Same = Got.Code == Want.Code && Got.Back == Want.Back && (!Picture || Got.Fore == Want.Fore) &&
                        (!Picture || Got.Indexed == (P.Mode == TColorMode::Ansi16));
      if (!Same && ++Wrong <= 3)
        ADD_FAILURE() << Name(P) << ": cell " << X << "," << Y << " shows U+" << std::hex << static_cast<int>(Got.Code)
                      << " " << Got.Fore << " on " << Got.Back << ", wants U+" << static_cast<int>(Want.Code) << " "
                      << Want.Fore << " on " << Want.Back;
    }
  EXPECT_EQ(Wrong, 0) << Name(P);
}

TEST(TermEncoderScreen, FirstAndChangedFramesInEveryPlacement) {
  const TPlace Places[] = {
      {TColorMode::Ansi16, 80, 50, 1},    {TColorMode::TrueColor, 80, 50, 1},  {TColorMode::TrueColor, 160, 50, 2},
      {TColorMode::Ansi16, 160, 50, 2},   {TColorMode::TrueColor, 203, 61, 2}, {TColorMode::Ansi16, 101, 55, 1},
      {TColorMode::TrueColor, 60, 30, 1}, {TColorMode::Ansi16, 151, 41, 2},    {TColorMode::TrueColor, 1, 1, 2},
  };
  for (const TPlace& P : Places) {
    TTermEncoder E(P.Mode);
    E.Resize(P.Columns, P.Rows, P.Width);
    TVtermScreen S(P.Columns, P.Rows);
    S.Feed("\x1b[31;42mleft over from before\r\n");
    TFrame F = Pattern();
    S.Feed(E.Encode(F.data()));
    ExpectShows(S, F, P);

    std::mt19937 Rng(static_cast<unsigned>(P.Columns * 100 + P.Rows));
    for (int Frame = 0; Frame < 3; ++Frame) {
      for (int I = 0; I < 300; ++I)
        F[Rng() % F.size()] =
            TCharInfo{static_cast<std::uint16_t>(Rng() & 0xFF), static_cast<std::uint16_t>(Rng() & 0xFF)};
      S.Feed(E.Encode(F.data()));
      ExpectShows(S, F, P);
    }
    if (HasFailure()) return;
  }
}

TEST(TermEncoderScreen, ResizesRecentreOnTheNextFrame) {
  const TPlace Steps[] = {{TColorMode::TrueColor, 80, 50, 1},
                          {TColorMode::TrueColor, 170, 52, 2},
                          {TColorMode::TrueColor, 120, 40, 1},
                          {TColorMode::TrueColor, 159, 50, 2},
                          {TColorMode::TrueColor, 90, 60, 1}};
  TTermEncoder E(TColorMode::TrueColor);
  TVtermScreen S(80, 50);
  TFrame F = Pattern();
  for (const TPlace& P : Steps) {
    S.Resize(P.Columns, P.Rows);
    E.Resize(P.Columns, P.Rows, P.Width);
    F[static_cast<std::size_t>(P.Columns) % F.size()] = TCharInfo{0x41, 0x1E};
    S.Feed(E.Encode(F.data()));
    ExpectShows(S, F, P);
  }
}

}  // namespace
