// The real program in a scripted pseudo-terminal: what it asks at start-up,
// what it makes of the answers (or of none), the window it asks for and gives
// back, the command line, and keys that must not read as Escape.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VtermScreen.h"
#include "support/FakeTerminal.h"
#include "support/ShellCommands.h"

namespace {

using namespace faketerm;
using namespace std::chrono_literals;

// The show's first full redraw: what comes before it is the start-up.
constexpr std::string_view kFirstFrame = "\x1b[2J";
constexpr std::string_view kMainScreen = "\x1b[?1049l";
constexpr std::string_view kSyncBegin = "\x1b[?2026h", kSyncEnd = "\x1b[?2026l";
// Frames enough after the title that the show is surely drawing.
constexpr std::size_t kShowBytes = 20000;

// A window request, CSI 8 ; rows ; columns t.
bool AsksForAWindow(const std::string& Out) {
  constexpr std::string_view kStart = "\x1b[8;";
  for (std::size_t At = Out.find(kStart); At != std::string::npos; At = Out.find(kStart, At + 1)) {
    std::size_t I = At + kStart.size();
    const auto Digits = [&] {
      const std::size_t From = I;
      while (I < Out.size() && Out[I] >= '0' && Out[I] <= '9') ++I;
      return I > From;
    };
    const auto Next = [&](char C) { return I < Out.size() && Out[I++] == C; };
    if (Digits() && Next(';') && Digits() && Next('t')) return true;
  }
  return false;
}

int Count(const std::string& Text, std::string_view Part) {
  int N = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// A terminal's own palette entry as it reports it: distinct for each entry.
std::string ReportedEntry(int Index) {
  char Rgb[32];
  std::snprintf(Rgb, sizeof Rgb, "rgb:%04x/1111/2222", Index);
  return "\x1b]4;" + std::to_string(Index) + ";" + Rgb + "\x1b\\";
}

// Answers like xterm: the device attributes, DECRQSS, DECRQM and its palette.
std::vector<TAnswer> XtermAnswers() {
  std::vector<TAnswer> A = kAnswerAll;
  for (int I = 0; I < 16; ++I) A.push_back({"\x1b]4;" + std::to_string(I) + ";?\x1b\\", ReportedEntry(I)});
  return A;
}

// The console's colours in the entries the 16-colour SGRs name (ANSI order).
const char* const kConsoleEntries[16] = {
    "\x1b]4;0;rgb:00/00/00\x1b\\",  "\x1b]4;1;rgb:80/00/00\x1b\\",  "\x1b]4;2;rgb:00/80/00\x1b\\",
    "\x1b]4;3;rgb:80/80/00\x1b\\",  "\x1b]4;4;rgb:00/00/80\x1b\\",  "\x1b]4;5;rgb:80/00/80\x1b\\",
    "\x1b]4;6;rgb:00/80/80\x1b\\",  "\x1b]4;7;rgb:c0/c0/c0\x1b\\",  "\x1b]4;8;rgb:80/80/80\x1b\\",
    "\x1b]4;9;rgb:ff/00/00\x1b\\",  "\x1b]4;10;rgb:00/ff/00\x1b\\", "\x1b]4;11;rgb:ff/ff/00\x1b\\",
    "\x1b]4;12;rgb:00/00/ff\x1b\\", "\x1b]4;13;rgb:ff/00/ff\x1b\\", "\x1b]4;14;rgb:00/ff/ff\x1b\\",
    "\x1b]4;15;rgb:ff/ff/ff\x1b\\",
};

TSetup FakeRun(int Columns, int Rows, std::vector<TAnswer> Answers, std::vector<std::string> Environment = {},
               std::vector<std::string> Arguments = {}) {
  TSetup S;
  S.Program = Q9_BINARY_DIR "/bin/quil9inv";
  S.Directory = Q9_BINARY_DIR;
  S.Arguments = std::move(Arguments);
  for (const std::string& E : Environment) {
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(S.Environment, [&](const std::string& Old) { return Old.starts_with(Name); });
    S.Environment.push_back(E);
  }
  S.Columns = Columns;
  S.Rows = Rows;
  S.Answers = std::move(Answers);
  return S;
}

// The output from the first frame on, not the start-up queries.
std::string ShowOutput(const TFakeTerminal& T) {
  const std::string Out = T.Output();
  const std::size_t At = Out.find(kFirstFrame);
  return At == std::string::npos ? std::string() : Out.substr(At);
}

void ExpectShowRunning(TFakeTerminal& T) {
  ASSERT_TRUE(T.Started());
  ASSERT_TRUE(shelltest::WaitFor([&] { return ShowOutput(T).size() > kShowBytes || !T.Running(); }));
  ASSERT_TRUE(T.Running()) << T.Output().substr(0, 2000);
}

void ExpectEndsCleanly(TFakeTerminal& T) {
  const int Status = T.Wait();
  ASSERT_TRUE(WIFEXITED(Status)) << Status;
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  const std::string Out = T.Output();
  EXPECT_NE(Out.rfind(kMainScreen), std::string::npos) << "the main screen never came back";
}

struct TLook {
  int OddSymbols = 0;        // symbols other than even fills (the stars) at an odd column: never when doubled
  int Rgb = 0, Indexed = 0;  // foreground colours as 24-bit and as one of 16
};

bool EvenFill(char32_t C) {
  return C == U'\u2591' || C == U'\u2592' || C == U'\u2593' || C == U'\u2588' || C == U'\u2584' || C == U'\u2580';
}

// The screen of a terminal Columns wide whose picture starts at column 0.
TLook Look(const TFakeTerminal& T, int Columns, int Rows) {
  TVtermScreen S(Columns, Rows);
  S.Feed(T.Output());
  TLook L;
  for (int Y = 0; Y < Rows; ++Y)
    for (int X = 0; X < Columns; ++X) {
      const TVtermScreen::TCell C = S.At(X, Y);
      if (C.Fore != TVtermScreen::kDefaultFore) ++(C.Indexed ? L.Indexed : L.Rgb);
      if (X % 2 == 1 && C.Code != U' ' && !EvenFill(C.Code)) ++L.OddSymbols;
    }
  return L;
}

TEST(Probe, WhatTheTerminalAnswersDecidesCellsColoursAndSynchronizedUpdate) {
  struct TCase {
    const char* Name;
    TSetup Run;
    bool Square, TrueColor, Sync;
  };
  const TCase Cases[] = {
      {"answers everything", FakeRun(160, 50, kAnswerAll), true, true, true},
      {"answers only the device attributes", FakeRun(80, 50, kAnswerAttributes), false, false, false},
      {"answers nothing", FakeRun(80, 50, {}), false, false, false},
      {"nothing, at 160 columns", FakeRun(160, 50, {}), false, false, false},
      {"COLORTERM says 24-bit", FakeRun(160, 50, kAnswerAttributes, {"COLORTERM=truecolor"}), false, true, false},
      {"options over the answers", FakeRun(160, 50, kAnswerAll, {}, {"--cells=single", "--colors=16"}), false, false,
       true},
      {"options over silence", FakeRun(160, 50, {}, {}, {"--cells=square", "--colors=24"}), true, true, false},
      {"answers like xterm, palette too", FakeRun(160, 50, XtermAnswers()), true, false, true},
      {"like xterm, inside tmux", FakeRun(160, 50, XtermAnswers(), {"TMUX=/tmp/t,1,0"}), true, true, true},
      {"like xterm, inside GNU screen", FakeRun(160, 50, XtermAnswers(), {"STY=1.pts-0.host"}), true, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeTerminal T(C.Run);
    ExpectShowRunning(T);
    const TLook L = Look(T, C.Run.Columns, C.Run.Rows);
    if (C.Square) EXPECT_EQ(L.OddSymbols, 0);
    else EXPECT_GT(L.OddSymbols, 0);
    EXPECT_GT(C.TrueColor ? L.Rgb : L.Indexed, 0);
    EXPECT_EQ(C.TrueColor ? L.Indexed : L.Rgb, 0);
    EXPECT_EQ(ShowOutput(T).find(kSyncBegin) != std::string::npos, C.Sync);
    EXPECT_FALSE(AsksForAWindow(T.Output())) << "asked for a window it had";
    const bool Palette = !C.TrueColor && C.Run.Answers.size() > kAnswerAll.size();
    EXPECT_EQ(T.Output().find(kConsoleEntries[1]) != std::string::npos, Palette) << "palette set";
    T.Type("\x1b");
    ExpectEndsCleanly(T);
    const std::string Out = T.Output();
    EXPECT_EQ(Out.find(kSyncEnd) != std::string::npos, C.Sync);
    // Each frame closes its own update: closing one more makes kitty complain.
    EXPECT_EQ(Count(Out, kSyncEnd), Count(Out, kSyncBegin));
    if (HasFailure()) return;
  }
}

// st logs each of these as an error; its title, with no stack to give it
// back, is left as found.
TEST(Probe, AVt102TerminalIsAskedNothingItWouldComplainOf) {
  TFakeTerminal T(FakeRun(80, 24, kAnswerVt102, {"COLORTERM="}));
  ExpectShowRunning(T);
  T.Type("\x1b");
  ExpectEndsCleanly(T);
  const std::string Out = T.Output();
  for (const char* Sent : {"$p", "$q", "2026", "\x1b[22;0t", "\x1b[23;0t", "\x1b]0;"})
    EXPECT_EQ(Out.find(Sent), std::string::npos) << Sent + 1;
  EXPECT_FALSE(AsksForAWindow(Out));
}

// Escape, a quit signal and a crash each give the palette back as read.
TEST(Palette, TheConsoleColoursAreSetBeforeTheFirstFrameAndTheTerminalsGivenBack) {
  struct TCase {
    const char* Name;
    int Signal;  // 0: Escape
  };
  for (const TCase& C : {TCase{"Escape", 0}, TCase{"SIGTERM", SIGTERM}, TCase{"SIGSEGV", SIGSEGV}}) {
    SCOPED_TRACE(C.Name);
    TFakeTerminal T(FakeRun(160, 50, XtermAnswers()));
    ExpectShowRunning(T);
    const std::string Start = T.Output();
    for (const char* Entry : kConsoleEntries) EXPECT_LT(Start.find(Entry), Start.find(kFirstFrame)) << Entry + 2;
    EXPECT_EQ(ShowOutput(T).find("8;2;"), std::string::npos) << "a 24-bit colour in palette mode";
    if (C.Signal) ASSERT_TRUE(T.Signal(C.Signal));
    else T.Type("\x1b");
    ASSERT_NE(T.Wait(), -1);
    ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().rfind(kMainScreen) != std::string::npos; }));
    const std::string Out = T.Output();
    const std::size_t LastSet = Out.rfind(kConsoleEntries[15]);
    for (int I = 0; I < 16; ++I) EXPECT_NE(Out.find(ReportedEntry(I), LastSet), std::string::npos) << I;
  }
}

TEST(Palette, CtrlZGivesThePaletteBackAndResumeSetsItAgain) {
  TFakeTerminal T(FakeRun(160, 50, XtermAnswers()));
  ExpectShowRunning(T);
  T.Type("\x1a");
  ASSERT_TRUE(T.WaitUntilStopped());
  const auto GivenBack = [&] {
    const std::string Out = T.Output();
    return Out.find(ReportedEntry(15), Out.rfind(kConsoleEntries[15])) != std::string::npos;
  };
  ASSERT_TRUE(shelltest::WaitFor(GivenBack)) << "the palette stayed set while stopped";
  const std::size_t Stopped = T.Output().size();
  ASSERT_TRUE(T.Signal(SIGCONT));
  ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().find(kConsoleEntries[15], Stopped) != std::string::npos; }))
      << "the palette was not set again on resume";
  T.Type("\x1b");
  ExpectEndsCleanly(T);
  EXPECT_TRUE(GivenBack());
}

TEST(Palette, ForcedWhereNoPaletteCameBackItIsResetAtTheEnd) {
  TFakeTerminal T(FakeRun(80, 50, kAnswerAttributes, {}, {"--colors=palette"}));
  ExpectShowRunning(T);
  EXPECT_GT(Look(T, 80, 50).Indexed, 0);
  EXPECT_LT(T.Output().find(kConsoleEntries[15]), T.Output().find(kFirstFrame));
  T.Type("\x1b");
  ExpectEndsCleanly(T);
  EXPECT_NE(T.Output().find("\x1b]104\x1b\\", T.Output().rfind(kConsoleEntries[15])), std::string::npos);
}

// GNU screen with its stock settings keeps no alternate screen: the show's
// picture must not stay over the shell.
TEST(Probe, WithoutAnAlternateScreenThePictureIsClearedOnTheWayOut) {
  TFakeTerminal T(FakeRun(80, 50, kAnswerAll));
  ExpectShowRunning(T);
  T.Type("\x1b");
  ExpectEndsCleanly(T);
  std::string Out = T.Output();
  for (const std::string_view Switch : {"\x1b[?1049h", "\x1b[?1049l"})
    for (std::size_t At; (At = Out.find(Switch)) != std::string::npos;) Out.erase(At, Switch.size());
  TVtermScreen S(80, 50);
  S.Feed(Out);
  int Coloured = 0;
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 80; ++X) Coloured += S.At(X, Y).Back != TVtermScreen::kDefaultBack;
  EXPECT_EQ(Coloured, 0);
}

// A side that is big enough already is not shrunk.
TEST(Probe, AWindowTooSmallIsAskedForThePictureAndGivenBackItsSize) {
  struct TCase {
    int Columns, Rows;
    const char *Ask, *Back;
  };
  const TCase Cases[] = {
      {100, 40, "\x1b[8;50;160t", "\x1b[8;40;100t"},
      {300, 49, "\x1b[8;50;300t", "\x1b[8;49;300t"},
      {120, 60, "\x1b[8;60;160t", "\x1b[8;60;120t"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Ask + 1);
    TFakeTerminal T(FakeRun(C.Columns, C.Rows, kAnswerAll));
    ExpectShowRunning(T);
    T.Type("\x1b");
    ExpectEndsCleanly(T);
    const std::string Out = T.Output();
    const std::size_t Asked = Out.find(C.Ask), Back = Out.rfind(C.Back);
    ASSERT_NE(Asked, std::string::npos);
    ASSERT_NE(Back, std::string::npos);
    EXPECT_LT(Asked, Out.find(kFirstFrame));
    EXPECT_GT(Back, Out.rfind(kSyncEnd));
    // The fullscreen key works on the Windows console alone.
    EXPECT_NE(Out.find("\x1b]0;QUIL9 - "), std::string::npos);
    EXPECT_EQ(Out.find("alt+enter"), std::string::npos);
  }
}

TEST(Probe, QuitSignalsAndCrashesGiveTheWindowBackToo) {
  for (const int Signal : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(Signal);
    TFakeTerminal T(FakeRun(80, 24, kAnswerAll));
    ExpectShowRunning(T);
    kill(T.Pid(), Signal);
    const int Status = T.Wait();
    EXPECT_TRUE(Signal == SIGTERM ? WIFEXITED(Status) : WIFSIGNALED(Status)) << Status;
    ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().rfind("\x1b[8;24;80t") != std::string::npos; }));
    EXPECT_GT(T.Output().rfind("\x1b[8;24;80t"), T.Output().find("\x1b[8;50;160t"));
  }
}

TEST(Probe, ResizeRecentresAndASignalWithoutANewSizeRedrawsNothing) {
  constexpr std::string_view kFullRedraw = "\x1b[2J";
  TFakeTerminal T(FakeRun(160, 50, kAnswerAll));
  ExpectShowRunning(T);
  const int Before = Count(T.Output(), kFullRedraw);
  kill(T.Pid(), SIGWINCH);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Count(T.Output(), kFullRedraw), Before);

  T.Resize(200, 60);
  ASSERT_TRUE(shelltest::WaitFor([&] { return Count(T.Output(), kFullRedraw) > Before; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Look(T, 200, 60).OddSymbols, 0);  // (200 - 160) / 2 is even
  TVtermScreen S(200, 60);
  S.Feed(T.Output());
  for (const auto& [X, Y] : {std::pair{19, 30}, {180, 30}, {100, 4}, {100, 55}})
    EXPECT_EQ(S.At(X, Y).Back, 0) << "outside at " << X << "," << Y;

  T.Resize(120, 50);  // too narrow for doubled cells
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(Look(T, 120, 50).OddSymbols, 0);
  T.Type("\x1b");
  ExpectEndsCleanly(T);
}

// Key bytes that are no lone Escape, sent while the show runs.
std::string Flood(unsigned Seed) {
  std::mt19937 Rng(Seed);
  std::string F(10000, '\0');
  for (char& C : F) {
    C = static_cast<char>(Rng() % 256);
    if (C == '\x03' || C == '\x1a' || C == '\x1c') C = 'k';  // Ctrl-C, Ctrl-Z, Ctrl-\ raise signals
  }
  for (std::size_t I = 0; I < F.size(); ++I)
    if (F[I] == '\x1b' && (I + 1 == F.size() || F[I + 1] == '\x1b')) F[I] = 'e';
  return F;
}

TEST(Keys, BurstsCutSequencesFloodsAndLateRepliesDoNotEndTheShow) {
  TFakeTerminal T(FakeRun(80, 50, kAnswerAttributes));
  ExpectShowRunning(T);
  std::string Burst;
  for (int I = 0; I < 1366; ++I) Burst += "\x1b[A";  // 4,098 bytes
  std::vector<std::string> Split;                    // a frame's read may fall between the two halves
  for (int I = 0; I < 10; ++I) Split.insert(Split.end(), {"\x1b", "[A"});
  struct TInput {
    const char* Name;
    std::vector<std::string> Pieces;  // typed 1 ms apart
  };
  const TInput Inputs[] = {
      {"1,366 Up arrows at once", {Burst}},
      {"ESC and [A 1 ms apart, ten times", Split},
      {"late replies", {"\x1b[?62;22c\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[6;16;8t"}},
      {"flood 1", {Flood(1)}},
      {"flood 2", {Flood(2)}},
      {"flood 3", {Flood(3)}},
  };
  for (const TInput& In : Inputs) {
    for (const std::string& Piece : In.Pieces) {
      T.Type(Piece);
      std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(300ms);  // many frames, each reading keys
    ASSERT_TRUE(T.Running()) << In.Name << " ended the show";
  }
  T.Type("\x1b");
  ExpectEndsCleanly(T);
}

// The device attributes never came in time, so an answer is still owed: it
// may come slowly, or cut right after its ESC.
TEST(Keys, AnAnswerStillOwedIsNoEscapeHoweverSlowlyItComes) {
  TFakeTerminal T(FakeRun(80, 50, {}));
  ExpectShowRunning(T);
  for (const char B : std::string_view("\x1b[6;16;8t")) {
    T.Type(std::string(1, B));
    std::this_thread::sleep_for(40ms);
  }
  T.Type("\x1b");
  std::this_thread::sleep_for(100ms);
  T.Type("[?62;22c");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(T.Running()) << "a late answer ended the show";
  T.Type("\x1b");
  ExpectEndsCleanly(T);
}

// Answers that come while the program is stopped must reach neither the
// screen (echoed) nor the shell's input.
TEST(Keys, CtrlZDuringTheStartUpQueriesHandsBackNoAnswers) {
  struct TCase {
    const char* Name;
    std::chrono::milliseconds Gap;  // from Ctrl-Z to the answer
  };
  for (const TCase& C : {TCase{"with Ctrl-Z", 0ms}, TCase{"just after it", 20ms}}) {
    SCOPED_TRACE(C.Name);
    TFakeTerminal T(FakeRun(80, 50, {}));
    ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().find("\x1b[c") != std::string::npos; }));
    if (C.Gap == 0ms) {
      T.Type("\x1a\x1b[?62;22c");
    } else {
      T.Type("\x1a");
      std::this_thread::sleep_for(C.Gap);
      T.Type("\x1b[?62;22c");
    }
    ASSERT_TRUE(T.WaitUntilStopped());
    EXPECT_EQ(T.Untaken(), 0u) << "left for the shell to read";
    T.Type("Z");  // echoed after anything echoed before it
    ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().find('Z') != std::string::npos; }));
    EXPECT_EQ(T.Output().find("62;22c"), std::string::npos) << "an answer was echoed";
    ASSERT_TRUE(T.Signal(SIGCONT));
    ExpectShowRunning(T);
    T.Type("\x1b");
    ExpectEndsCleanly(T);
  }
}

TEST(CommandLine, WrongOptionSaysWhyAndExitsWithTwoBeforeTheBanner) {
  TFakeTerminal T(FakeRun(80, 24, {}, {}, {"--colors=many"}));
  const int Status = T.Wait();
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 2);
  ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().find("--version") != std::string::npos; }));
  EXPECT_EQ(T.Output(),
            "quil9inv: unknown --colors value 'many' (one of auto, 16, 24, palette)\r\n"
            "usage: quil9inv [--cells=auto|square|single] [--colors=auto|16|24|palette]\r\n"
            "       quil9inv --help | --version\r\n");
}

TEST(CommandLine, VersionAndHelpPrintAndExit) {
  for (const char* Arg : {"--version", "--help"}) {
    TFakeTerminal T(FakeRun(80, 24, {}, {}, {Arg}));
    const int Status = T.Wait();
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
    ASSERT_TRUE(shelltest::WaitFor([&] { return T.Output().find("\r\n") != std::string::npos; }));
    EXPECT_EQ(T.Output().rfind("quil9inv", 0), 0u) << T.Output();
    EXPECT_EQ(T.Output().find("\x1b"), std::string::npos) << "touched the terminal";
  }
}

}  // namespace
