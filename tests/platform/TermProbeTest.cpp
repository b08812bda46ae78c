#include "platform/TermProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The replies as the scanner hands them over.
TTermFacts Replies(const std::string& Bytes, bool* Last = nullptr) {
  TTermFacts Facts;
  TKeyScanner S;
  bool Done = false;
  S.SetReplySink([&](const TTermReply& R) { Done |= TakeReply(Facts, R); });
  S.Feed(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), 0);
  if (Last) *Last = Done;
  return Facts;
}

TEST(TermProbe, ReadsEachReply) {
  bool Last = false;
  TTermFacts F = Replies("\x1b[6;17;8t\x1b[4;850;1280t\x1b[8;50;160t\x1b[?2026;2$y", &Last);
  EXPECT_EQ(F.CellHeight, 17);
  EXPECT_EQ(F.CellWidth, 8);
  EXPECT_EQ(F.AreaHeight, 850);
  EXPECT_EQ(F.AreaWidth, 1280);
  EXPECT_EQ(F.Rows, 50);
  EXPECT_EQ(F.Columns, 160);
  EXPECT_TRUE(F.SyncUpdate);
  EXPECT_FALSE(Last);
  EXPECT_FALSE(F.Answered);
  EXPECT_EQ(Replies("\x1b[?64;1;2;6;9;15;18;21;22c", &Last).Level, 64);
  EXPECT_TRUE(Last);
  EXPECT_EQ(Replies("\x1b[?1;2c").Level, 1);
  Replies("\x1b[0c", &Last);  // a secondary-style answer without '?' is no device attributes
  EXPECT_FALSE(Last);
}

TEST(TermProbe, CellSizeFromTheTextAreaWhereNoReplyGaveIt) {
  TTermFacts F = Replies("\x1b[4;850;1280t");
  SettleCellSize(F);
  EXPECT_EQ(F.CellWidth, 0);  // the size in cells is not known yet
  F.Columns = 160;
  F.Rows = 50;
  SettleCellSize(F);
  EXPECT_EQ(F.CellWidth, 8);
  EXPECT_EQ(F.CellHeight, 17);
  TTermFacts Told = Replies("\x1b[6;16;9t\x1b[4;850;1280t\x1b[8;50;160t");
  SettleCellSize(Told);
  EXPECT_EQ(Told.CellWidth, 9);
  EXPECT_EQ(Told.CellHeight, 16);
}

TEST(TermProbe, SynchronizedUpdateOnlyWhenTheModeIsKnown) {
  const std::pair<const char*, bool> Cases[] = {
      {"\x1b[?2026;0$y", false}, {"\x1b[?2026;1$y", true},  {"\x1b[?2026;2$y", true}, {"\x1b[?2026;3$y", false},
      {"\x1b[?2026;4$y", false}, {"\x1b[?2027;2$y", false}, {"\x1b[?2026;2y", false}, {"", false},
  };
  for (const auto& [Reply, Known] : Cases) EXPECT_EQ(Replies(Reply).SyncUpdate, Known) << Reply + 1;
}

TEST(TermProbe, TrueColourWhenTheColourComesBack) {
  const std::pair<const char*, bool> Cases[] = {
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", true},  // colon form with an empty colour space
      {"\x1bP1$r38:2:1:2:3m\x1b\\", true},
      {"\x1bP1$r0;38;2;1;2;3m\x1b\\", true},
      {"\x1bP0$r0;38;2;1;2;3m\x1b\\", true},  // the status digit differs between terminals
      {"\x1bP1$r0;38;5;16m\x1b\\", false},    // quantised to 256 colours
      {"\x1bP1$r0m\x1b\\", false},
      {"\x1bP0$r\x1b\\", false},
      {"\x1bP1$r0;48;2;1;2;3m\x1b\\", false},
      {"\x1bP1$r0;38;2;1;2;4m\x1b\\", false},
  };
  for (const auto& [Reply, Yes] : Cases) EXPECT_EQ(Replies(Reply).TrueColor, Yes) << Reply + 2;
}

TEST(TermProbe, AsksOnlyWhatIsNotKnownAndEndsEachRoundWithTheDeviceAttributes) {
  TTermKnown Nothing;
  std::string Palette;
  for (int I = 0; I < 16; ++I) Palette += "\x1b]4;" + std::to_string(I) + ";?\x1b\\";
  EXPECT_EQ(FirstQueries(Nothing), "\x1b[16t\x1b[14t\x1b[18t" + Palette + "\x1b[c");
  Nothing.AskPalette = false;
  EXPECT_EQ(FirstQueries(Nothing), "\x1b[16t\x1b[14t\x1b[18t\x1b[c");
  TTermFacts Vt220;
  Vt220.Level = 62;
  const std::string Second = SecondQueries(Nothing, Vt220);
  EXPECT_EQ(Second, "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[?2026$p\x1b[c");

  TTermKnown Known;
  Known.CellWidth = 8;
  Known.CellHeight = 16;
  Known.Columns = 80;
  Known.Rows = 24;
  Known.AskPalette = false;
  EXPECT_EQ(FirstQueries(Known), "\x1b[c");
  Known.TrueColor = true;
  EXPECT_EQ(SecondQueries(Known, Vt220), "\x1b[?2026$p\x1b[c");
  Known.TrueColor = false;
  Known.AskColor = false;
  EXPECT_EQ(SecondQueries(Known, Vt220), "\x1b[?2026$p\x1b[c");

  // VT100 and VT102 class terminals (st, alacritty, the Linux console) are not asked.
  for (const int Level : {0, 1, 6, 61}) {
    TTermFacts Old;
    Old.Level = Level;
    EXPECT_EQ(SecondQueries(Nothing, Old), "") << Level;
  }
}

TEST(TermProbe, PaletteModeOnlyWhereEveryEntryCameBackWhole) {
  std::string All;
  for (int I = 0; I < 16; ++I) All += "\x1b]4;" + std::to_string(I) + ";rgb:" + std::to_string(10 + I) + "/ff/00\a";
  const TTermFacts Full = Replies(All);
  EXPECT_TRUE(PaletteKnown(Full));
  EXPECT_EQ(Full.Palette[15], "rgb:25/ff/00");
  EXPECT_TRUE(UsePalette(TColorsOption::Auto, Full));
  EXPECT_EQ(ChooseColorMode(TColorsOption::Auto, Full), TColorMode::Ansi16);
  for (const TColorsOption Chosen : {TColorsOption::Ansi16, TColorsOption::TrueColor})
    EXPECT_FALSE(UsePalette(Chosen, Full));
  const std::string Restore = PaletteRestoring(Full);
  EXPECT_TRUE(Restore.starts_with("\x1b]4;0;rgb:10/ff/00\x1b\\")) << Restore;
  EXPECT_TRUE(Restore.ends_with("\x1b]4;15;rgb:25/ff/00\x1b\\")) << Restore;

  // Malformed, out-of-range or foreign answers leave their entry open.
  const char* const Bad[] = {
      "\x1b]4;16;rgb:00/00/00\a",   "\x1b]4;;rgb:00/00/00\a",      "\x1b]4;3;rgb:00/00\a",
      "\x1b]4;3;rgb:00000/00/00\a", "\x1b]4;3;rgb:0g/00/00\a",     "\x1b]4;3;#000000\a",
      "\x1b]10;rgb:00/00/00\a",     "\x1b]4;3;rgb:00/00/00;4;x\a", "\x1b]4;3;rgb://\a",
  };
  for (const char* B : Bad) {
    const TTermFacts F = Replies(B);
    EXPECT_TRUE(std::ranges::all_of(F.Palette, [](const std::string& E) { return E.empty(); })) << B + 1;
  }
  TTermFacts Missing = Full;
  Missing.Palette[7].clear();
  EXPECT_FALSE(UsePalette(TColorsOption::Auto, Missing));
  EXPECT_TRUE(UsePalette(TColorsOption::Palette, Missing));
  EXPECT_EQ(PaletteRestoring(Missing), "\x1b]104\x1b\\");
}

TEST(TermProbe, TheWindowIsAskedForOnlyWhereTheRequestIsHonouredOrIgnoredInSilence) {
  struct TCase {
    int Level;
    const char* Term;
    bool Ask;
  };
  const TCase Cases[] = {
      {64, "xterm-256color", true}, {65, "xterm-256color", true},
      {62, "xterm-kitty", false},   {1, "rxvt-unicode-256color", true},
      {6, "st-256color", false},    {6, "alacritty", false},
      {62, nullptr, true},
  };
  for (const TCase& C : Cases) {
    TTermFacts F;
    F.Level = C.Level;
    EXPECT_EQ(KnowsWindowRequest(F, C.Term), C.Ask) << (C.Term ? C.Term : "no TERM") << " " << C.Level;
  }
}

TEST(TermProbe, MultiplexersAnswerForThemselves) {
  EXPECT_FALSE(UnderMultiplexer("xterm-256color", nullptr, nullptr));
  EXPECT_FALSE(UnderMultiplexer("xterm", "", ""));
  EXPECT_TRUE(UnderMultiplexer("xterm-256color", "/tmp/tmux-0/default,1,0", nullptr));
  EXPECT_TRUE(UnderMultiplexer("xterm", nullptr, "12.pts-0.host"));
  EXPECT_TRUE(UnderMultiplexer("screen.xterm-256color", nullptr, nullptr));
  EXPECT_TRUE(UnderMultiplexer("tmux-256color", nullptr, nullptr));
}

TEST(TermProbe, ColourFromTheEnvironmentInItsOrder) {
  EXPECT_TRUE(KnownFromEnvironment("truecolor", "xterm").TrueColor);
  EXPECT_TRUE(KnownFromEnvironment("24bit", nullptr).TrueColor);
  EXPECT_TRUE(KnownFromEnvironment(nullptr, "xterm-direct").TrueColor);
  EXPECT_FALSE(KnownFromEnvironment("256color", "q9-no-such-terminal").TrueColor);
  EXPECT_TRUE(KnownFromEnvironment(nullptr, "q9-no-such-terminal").AskColor);

  TTermFacts F;
  F.TrueColor = true;
  EXPECT_EQ(ChooseColorMode(TColorsOption::Auto, F), TColorMode::TrueColor);
  EXPECT_EQ(ChooseColorMode(TColorsOption::Ansi16, F), TColorMode::Ansi16);
  F.TrueColor = false;
  EXPECT_EQ(ChooseColorMode(TColorsOption::Auto, F), TColorMode::Ansi16);
  EXPECT_EQ(ChooseColorMode(TColorsOption::TrueColor, F), TColorMode::TrueColor);
}

TEST(TermProbe, CellsDoubleWhereTheyAreAboutTwiceAsTallAndThereIsRoom) {
  struct TCase {
    TCellsOption Option;
    int Width, Height, Columns;
    int Cells, Wanted;
  };
  const TCase Cases[] = {
      {TCellsOption::Auto, 8, 17, 160, 2, 160},  {TCellsOption::Auto, 8, 17, 159, 1, 160},
      {TCellsOption::Auto, 8, 17, 300, 2, 160},  {TCellsOption::Auto, 10, 16, 200, 2, 160},  // 1.6
      {TCellsOption::Auto, 10, 26, 200, 2, 160}, {TCellsOption::Auto, 10, 15, 200, 1, 80},   // 1.5
      {TCellsOption::Auto, 10, 27, 200, 1, 80},  {TCellsOption::Auto, 8, 8, 200, 1, 80},
      {TCellsOption::Auto, 0, 0, 200, 1, 80},    {TCellsOption::Square, 8, 8, 100, 2, 160},
      {TCellsOption::Square, 0, 0, 20, 2, 160},  {TCellsOption::Single, 8, 17, 200, 1, 80},
  };
  for (const TCase& C : Cases) {
    TTermFacts F;
    F.CellWidth = C.Width;
    F.CellHeight = C.Height;
    EXPECT_EQ(CellWidthFor(C.Option, F, C.Columns), C.Cells) << C.Width << "x" << C.Height << " at " << C.Columns;
    EXPECT_EQ(WantedColumns(C.Option, F), C.Wanted) << C.Width << "x" << C.Height;
  }
}

}  // namespace
