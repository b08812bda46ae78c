// Every way out of the program, each in its own 80 x 50 tmux pane: the
// terminal must be left as it was found (the same stty settings, cursor
// shown, main screen, no escape sequence left open) and the exit status
// must be the one the way out stands for.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/ShellCommands.h"
#include "support/TmuxPane.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using namespace std::chrono_literals;

const std::string kDemo = Q9_BINARY_DIR "/bin/quil9inv";
const std::string kProbe = Q9_BINARY_DIR "/bin/crashprobe";
constexpr const char* kPrompt = "Press return key to exit.";

// Where a terminal's parser stands after Bytes (ECMA-48 with UTF-8), and
// whether a synchronized update (CSI ? 2026 h ... l) is still open.
struct TParseEnd {
  bool Ground = true;
  bool SyncOpen = false;
};

TParseEnd ParseEnd(const std::string& Bytes) {
  enum { kGround, kEscape, kEscapeInter, kCsi, kString, kUtf8 } State = kGround;
  TParseEnd End;
  std::string Params;
  int Continuations = 0;
  for (const char Ch : Bytes) {
    const auto B = static_cast<unsigned char>(Ch);
    if (B == 0x18 || B == 0x1A) {  // CAN, SUB: any sequence is dropped
      State = kGround;
      continue;
    }
    if (State == kUtf8) {
      if ((B & 0xC0) == 0x80) {
        if (--Continuations == 0) State = kGround;
        continue;
      }
      State = kGround;  // a cut character: the byte starts afresh
    }
    // ESC ends a control string too (ESC \ is then its terminator).
    if (B == 0x1B) {
      State = kEscape;
      continue;
    }
    switch (State) {
      case kGround:
        if (B >= 0xC2 && B <= 0xF4) {
          State = kUtf8;
          Continuations = B >= 0xF0 ? 3 : B >= 0xE0 ? 2 : 1;
        }
        break;
      case kEscape:
        if (B == '[') {
          State = kCsi;
          Params.clear();
        } else if (B == ']' || B == 'P' || B == 'X' || B == '^' || B == '_') {
          State = kString;
        } else {
          State = B >= 0x20 && B <= 0x2F ? kEscapeInter : kGround;
        }
        break;
      case kEscapeInter:
        if (B >= 0x30) State = kGround;
        break;
      case kCsi:
        if (B >= 0x40 && B <= 0x7E) {
          if (Params == "?2026" && (B == 'h' || B == 'l')) End.SyncOpen = B == 'h';
          State = kGround;
        } else {
          Params += static_cast<char>(B);
        }
        break;
      case kString:
        if (B == 0x07) State = kGround;
        break;
      case kUtf8:
        break;
    }
  }
  End.Ground = State == kGround;
  return End;
}

void StartShow(TTmuxPane& P) {
  ASSERT_TRUE(P.Start({.Program = kDemo, .WorkDir = Q9_BINARY_DIR}));
  ASSERT_TRUE(WaitFor([&] { return P.Format("alternate_on") == "1" && P.Format("cursor_flag") == "0"; }))
      << "the show never took the screen";
}

// The terminal as it was found, and the status the shell saw.
void ExpectRestored(const TTmuxPane& P, int Status) {
  ASSERT_TRUE(WaitFor([&] { return P.Ended(); })) << "the program did not end";
  EXPECT_EQ(P.Status(), Status);
  EXPECT_EQ(P.File("before"), P.File("after")) << "stty settings changed";
  EXPECT_EQ(P.Format("alternate_on"), "0") << "main screen not back";
  EXPECT_EQ(P.Format("cursor_flag"), "1") << "cursor hidden";
  // The status line came through as text, so nothing swallowed it.
  EXPECT_TRUE(WaitFor([&] { return P.ScreenHas("rc=" + std::to_string(Status)); }));
  ASSERT_TRUE(WaitFor([&] { return P.File("raw").find("rc=") != std::string::npos; }));
  const TParseEnd End = ParseEnd(P.ProgramOutput());
  EXPECT_TRUE(End.Ground) << "an escape sequence or a character left open";
  EXPECT_FALSE(End.SyncOpen) << "a synchronized update left open";
}

TEST(ParseEnd, FindsWhatIsLeftOpen) {
  struct TCase {
    const char* Bytes;
    bool Ground, SyncOpen;
  };
  const TCase Cases[] = {
      {"plain \xe2\x96\x91 text", true, false}, {"\x1b[38;2;1", false, false},
      {"\x1b]0;title", false, false},           {"\x1b]0;title\a", true, false},
      {"\x1b]0;title\x1b\\", true, false},      {"\xe2\x96", false, false},
      {"\x1b[?2026h\x1b[0m", true, true},       {"\x1b[?2026h\x1b[38;2\x1b[?2026l", true, false},
      {"\x1b[38;2\x18", true, false},
  };
  for (const TCase& C : Cases) {
    const TParseEnd End = ParseEnd(C.Bytes);
    EXPECT_EQ(End.Ground, C.Ground) << C.Bytes;
    EXPECT_EQ(End.SyncOpen, C.SyncOpen) << C.Bytes;
  }
}

TEST(WaysOut, EscapeCtrlCAndSigtermEndTheShowCleanly) {
  struct TCase {
    const char* Name;
    std::function<::testing::AssertionResult(const TTmuxPane&)> Send;
  };
  const auto Press = [](const char* Keys) {
    return [Keys](const TTmuxPane& P) {
      P.SendKeys(Keys);
      return ::testing::AssertionSuccess();
    };
  };
  const TCase Cases[] = {
      {"Escape", Press("Escape")},
      {"Ctrl-C", Press("C-c")},
      {"SIGTERM", [](const TTmuxPane& P) { return P.Signal(SIGTERM); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTmuxPane P;
    ASSERT_NO_FATAL_FAILURE(StartShow(P));
    ASSERT_TRUE(C.Send(P));
    ASSERT_NO_FATAL_FAILURE(ExpectRestored(P, 0));
    EXPECT_TRUE(P.ScreenHas("Quilmark Contest 9")) << "closing banner";
  }
}

TEST(WaysOut, ClosingThePaneHangsUpAndTheProgramEndsWithStatusZero) {
  TTmuxPane P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P));
  const pid_t Pid = P.Pid();
  ASSERT_GT(Pid, 0);
  P.Tmux("kill-pane -t demo");
  // No terminal is left to inspect: the program must notice and end, not
  // spin or hang on the vanished terminal.
  ASSERT_TRUE(WaitFor([&] { return P.Exited(); })) << "still running after the hangup";
  EXPECT_EQ(P.Status(), 0);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(Pid))) << "the program outlived its shell";
}

TEST(WaysOut, CrashesRestoreTheTerminalThenDieByTheirSignal) {
  struct TCase {
    const char* Signal;
    const char* Cut;
    int Number;
  };
  const TCase Cases[] = {{"segv", "csi", SIGSEGV}, {"segv", "utf8", SIGSEGV}, {"abrt", "osc", SIGABRT}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Signal) + " after a cut " + C.Cut);
    TTmuxPane P;
    ASSERT_TRUE(P.Start(
        {.Program = kProbe, .Arguments = std::string(C.Signal) + " " + C.Cut, .WorkDir = fs::temp_directory_path()}));
    ASSERT_NO_FATAL_FAILURE(ExpectRestored(P, 128 + C.Number));
  }
}

// A copy of the program in a scratch directory of its own, which is also the
// working directory: no archive there, none of a build tree or an
// installation beside the program, so the first loading step fails.
struct TNoArchive {
  TNoArchive() {
    fs::create_directories(Program.parent_path());
    fs::copy_file(kDemo, Program);
  }
  const TScratchDir Dir;
  const fs::path Program = Dir.Path() / "bin" / "quil9inv";
};

TEST(WaysOut, LoadingFailureWaitsForEnterOnTheMainScreen) {
  const TNoArchive Empty;
  TTmuxPane P;
  ASSERT_TRUE(P.Start({.Program = Empty.Program, .WorkDir = Empty.Dir.Path()}));
  ASSERT_TRUE(WaitFor([&] { return P.ScreenHas(kPrompt); }));
  EXPECT_TRUE(P.ScreenHas("Failed to load ASCII conversion tables."));
  EXPECT_EQ(P.Format("alternate_on"), "0");
  EXPECT_EQ(P.Format("cursor_flag"), "1");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(P.Exited()) << "did not wait for Enter";
  P.SendKeys("Enter");
  ExpectRestored(P, 1);
}

TEST(WaysOut, LoadingFailureWithStandardInputClosedOrAtItsEndDoesNotWait) {
  const TNoArchive Empty;
  for (const char* Input : {"<&-", "</dev/null"}) {
    SCOPED_TRACE(Input);
    TTmuxPane P;
    ASSERT_TRUE(P.Start({.Program = Empty.Program, .Arguments = Input, .WorkDir = Empty.Dir.Path()}));
    ASSERT_NO_FATAL_FAILURE(ExpectRestored(P, 1));
    EXPECT_TRUE(P.ScreenHas(kPrompt));
  }
}

// After kill -9 the program can restore nothing. The README's recovery, run
// on the pane's terminal as the shell would run it when typed, must give
// everything back: main screen, cursor, autowrap, echo and line input.
TEST(WaysOut, AfterSigkillTheReadmesRecoveryGivesTheTerminalBack) {
  std::istringstream Readme(ReadFile(Q9_SOURCE_DIR "/README.md"));
  std::string Recovery;
  for (std::string Line; std::getline(Readme, Line);)
    if (Line.rfind("    ", 0) == 0 && Line.find("stty sane") != std::string::npos)
      Recovery = Line.substr(Line.find_first_not_of(' '));
  ASSERT_FALSE(Recovery.empty()) << "no recovery command in the README (an indented line with stty sane)";

  TTmuxPane P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P));
  ASSERT_TRUE(P.Signal(SIGKILL));
  ASSERT_TRUE(WaitFor([&] { return P.Ended(); }));
  EXPECT_EQ(P.Status(), 128 + SIGKILL);
  ASSERT_EQ(P.Format("alternate_on"), "1") << "nothing should have been restored";
  const std::string Tty = P.Format("pane_tty");
  ASSERT_FALSE(Tty.empty());
  const std::string OnTty = " <" + Quote(Tty) + " >" + Quote(Tty) + " 2>&1";
  Capture("sh -c " + Quote(Recovery) + OnTty);
  // The pane reads the recovery's bytes on its own time.
  EXPECT_TRUE(WaitFor([&] { return P.Format("alternate_on") == "0"; })) << "still on the show's screen";
  EXPECT_TRUE(WaitFor([&] { return P.Format("cursor_flag") == "1"; })) << "cursor hidden";
  EXPECT_TRUE(WaitFor([&] { return P.Format("wrap_flag") == "1"; })) << "autowrap off";
  const std::string Modes = Capture("stty -a <" + Quote(Tty));
  EXPECT_NE(Modes.find(" echo "), std::string::npos) << Modes;
  EXPECT_NE(Modes.find(" icanon "), std::string::npos) << Modes;
  Capture("echo back-to-normal" + OnTty);
  EXPECT_TRUE(WaitFor([&] { return P.ScreenHas("back-to-normal"); })) << "output not shown";
}

}  // namespace
