// The encoder's bytes as a real terminal state machine (libvterm) shows them:
// every cell, the surround included, compared with the frame as placed, by
// how it looks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "VtermScreen.h"
#include "platform/TermEncoder.h"
#include "support/CellLook.h"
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

// Runs of one glyph and colour, and the glyphs that have other forms, so that
// both the repeats and the choice among forms are at work.
TFrame Runs(std::mt19937& Rng) {
  static constexpr std::uint8_t kGlyphs[] = {0x20, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD,
                                             0xDE, 0xDF, 0x00, 0xFF, 0xFA, 0x41};
  TFrame F(kConsoleCells);
  TCharInfo Cell{};
  for (TCharInfo& C : F) {
    if (Rng() % 6 == 0)
      Cell = TCharInfo{kGlyphs[Rng() % std::size(kGlyphs)], static_cast<std::uint16_t>(Rng() % 4 * 0x11 + Rng() % 2)};
    C = Cell;
  }
  return F;
}

struct TPlace {
  TColorMode Mode;
  int Columns, Rows, Width;
};

std::string Name(const TPlace& P, bool Repeat) {
  return std::string(P.Mode == TColorMode::TrueColor ? "24-bit " : "16-colour ") + std::to_string(P.Columns) + "x" +
         std::to_string(P.Rows) + (P.Width == 2 ? " square" : " single") + (Repeat ? " with REP" : "");
}

void ExpectShows(const TVtermScreen& S, const TFrame& F, const TPlace& P, bool Repeat = false) {
  int Wrong = 0;
  for (int Y = 0; Y < P.Rows; ++Y)
    for (int X = 0; X < P.Columns; ++X) {
      const placed::TShown Want = placed::Expected(F, P.Columns, P.Rows, P.Width, X, Y);
      const TVtermScreen::TCell Got = S.At(X, Y);
      const look::TLook Shown = look::Of(Got.Code, Got.Fore, Got.Back);
      const bool Same = Shown == look::Of(Want.Code, Want.Fore, Want.Back) &&
                        (Shown.Fore < 0 || Got.Indexed == (P.Mode == TColorMode::Ansi16));
      if (!Same && ++Wrong <= 3)
        ADD_FAILURE() << Name(P, Repeat) << ": cell " << X << "," << Y << " shows U+" << std::hex
                      << static_cast<int>(Got.Code) << " " << Got.Fore << " on " << Got.Back << ", wants U+"
                      << static_cast<int>(Want.Code) << " " << Want.Fore << " on " << Want.Back;
    }
  EXPECT_EQ(Wrong, 0) << Name(P, Repeat);
}

// A REP sequence, CSI digits b, anywhere in Bytes.
bool HasRepeat(std::string_view Bytes) {
  for (std::size_t At = Bytes.find("\x1b["); At != std::string_view::npos; At = Bytes.find("\x1b[", At + 1)) {
    const std::size_t End = Bytes.find_first_not_of("0123456789", At + 2);
    if (End != std::string_view::npos && Bytes[End] == 'b') return true;
  }
  return false;
}

TEST(TermEncoderScreen, FirstAndChangedFramesInEveryPlacement) {
  const TPlace Places[] = {
      {TColorMode::Ansi16, 80, 50, 1},    {TColorMode::TrueColor, 80, 50, 1},  {TColorMode::TrueColor, 160, 50, 2},
      {TColorMode::Ansi16, 160, 50, 2},   {TColorMode::TrueColor, 203, 61, 2}, {TColorMode::Ansi16, 101, 55, 1},
      {TColorMode::TrueColor, 60, 30, 1}, {TColorMode::Ansi16, 151, 41, 2},    {TColorMode::TrueColor, 1, 1, 2},
  };
  for (const TPlace& P : Places)
    for (const bool Repeat : {false, true}) {
      TTermEncoder E(P.Mode, true, Repeat);
      E.Resize(P.Columns, P.Rows, P.Width);
      TVtermScreen S(P.Columns, P.Rows);
      S.Feed("\x1b[31;42mleft over from before\r\n");
      TFrame F = Pattern();
      S.Feed(E.Encode(F.data()));
      ExpectShows(S, F, P, Repeat);

      std::mt19937 Rng(static_cast<unsigned>(P.Columns * 100 + P.Rows));
      for (int Frame = 0; Frame < 3; ++Frame) {
        for (int I = 0; I < 300; ++I)
          F[Rng() % F.size()] =
              TCharInfo{static_cast<std::uint16_t>(Rng() & 0xFF), static_cast<std::uint16_t>(Rng() & 0xFF)};
        S.Feed(E.Encode(F.data()));
        ExpectShows(S, F, P, Repeat);
      }
      if (HasFailure()) return;
    }
}

// Frames of runs, changed in runs, over resizes in both cell widths: the
// forms chosen along each row and the repeats replay into the same looks,
// and no repeat is sent to a terminal that does not know it.
TEST(TermEncoderScreen, RunsAndSwappedFormsReplayOverResizes) {
  const TPlace Sizes[] = {{TColorMode::Ansi16, 80, 50, 1},     {TColorMode::Ansi16, 160, 50, 2},
                          {TColorMode::TrueColor, 97, 53, 1},  {TColorMode::Ansi16, 131, 47, 2},
                          {TColorMode::TrueColor, 161, 50, 2}, {TColorMode::Ansi16, 59, 20, 1}};
  for (const bool Repeat : {false, true})
    for (const TColorMode Mode : {TColorMode::Ansi16, TColorMode::TrueColor}) {
      std::mt19937 Rng(Repeat ? 11u : 12u);
      TTermEncoder E(Mode, true, Repeat);
      TVtermScreen S(80, 50);
      TPlace P{Mode, 80, 50, 1};
      TFrame F = Runs(Rng);
      bool Repeated = false;
      for (int Step = 0; Step < 40; ++Step) {
        if (Rng() % 5 == 0) {
          P = Sizes[Rng() % std::size(Sizes)];
          P.Mode = Mode;
          S.Resize(P.Columns, P.Rows);
          E.Resize(P.Columns, P.Rows, P.Width);
        }
        const TFrame Next = Runs(Rng);
        const std::size_t From = Rng() % F.size(), Length = Rng() % 600;
        for (std::size_t I = From; I < std::min(F.size(), From + Length); ++I) F[I] = Next[I];
        const std::string_view Bytes = E.Encode(F.data());
        Repeated = Repeated || HasRepeat(Bytes);
        if (!Repeat) {
          EXPECT_FALSE(HasRepeat(Bytes));
        }
        S.Feed(Bytes);
        SCOPED_TRACE(Step);
        ExpectShows(S, F, P, Repeat);
        if (HasFailure()) return;
      }
      EXPECT_EQ(Repeated, Repeat);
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

// libvterm wraps the character after a REP that stops just before the last
// column: a run up to there, then a different last cell.
TEST(TermEncoderScreen, RunsBeforeTheLastColumnKeepItsCell) {
  for (const int Width : {1, 2}) {
    const TPlace P{TColorMode::Ansi16, kConsoleWidth * Width, kConsoleHeight, Width};
    TTermEncoder E(P.Mode, true, true);
    E.Resize(P.Columns, P.Rows, Width);
    TVtermScreen S(P.Columns, P.Rows);
    TFrame F(kConsoleCells, TCharInfo{0xB2, 0x1E});
    for (int Y = 0; Y < kConsoleHeight; ++Y)
      F[static_cast<std::size_t>(Y * kConsoleWidth + kConsoleWidth - 1)] = {0x41, 0x1F};
    const std::string_view Bytes = E.Encode(F.data());
    EXPECT_TRUE(HasRepeat(Bytes));
    S.Feed(Bytes);
    ExpectShows(S, F, P, true);
  }
}

}  // namespace
