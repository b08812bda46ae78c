// A terminal that stops taking output (a window that stopped reading, flow
// control) or is gone: the real program on a pseudo-terminal whose other end
// the test holds. The show must still end at once when asked, with the
// terminal's settings restored, and a terminal seen gone only through failing
// writes must end it as a hangup does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "support/PtyProgram.h"

namespace {

using namespace shelltest;

const std::string kDemo = Q9_BINARY_DIR "/bin/quil9inv";
// The show's frames follow its title; a terminal that answers no query gets
// them unwrapped, so they are counted in bytes: several frames' worth.
constexpr std::string_view kShowTitle = "\x1b]0;QUIL9 - ";
constexpr std::size_t kShowBytes = 20000;

bool ShowDrawing(const std::string& Output) {
  const std::size_t At = Output.find(kShowTitle);
  return At != std::string::npos && Output.size() - At > kShowBytes;
}

bool Running(const TPtyProgram& P) { return P.Signal(0); }

void StartShow(TPtyProgram& P, bool BlockHangup = false) {
  ASSERT_TRUE(P.Start({.Program = kDemo, .WorkDir = Q9_BINARY_DIR, .BlockHangup = BlockHangup}));
  ASSERT_TRUE(P.DrainUntil([&] { return ShowDrawing(P.Output()); })) << "the show never drew:\n" << P.Output();
}

TEST(StalledTerminal, QuitRequestsAndCrashesEndTheShowWhileTheTerminalTakesNothing) {
  struct TCase {
    const char* Name;
    std::function<bool(TPtyProgram&)> Ask;
    int Signal;  // the signal it dies of, 0 for a normal end with status 0
  };
  const TCase Cases[] = {
      {"Escape", [](TPtyProgram& P) { return P.Type("\x1b"); }, 0},
      {"Ctrl-C", [](TPtyProgram& P) { return P.Type("\x03"); }, 0},
      {"SIGTERM", [](TPtyProgram& P) { return static_cast<bool>(P.Signal(SIGTERM)); }, 0},
      {"SIGSEGV", [](TPtyProgram& P) { return static_cast<bool>(P.Signal(SIGSEGV)); }, SIGSEGV},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPtyProgram P;
    ASSERT_NO_FATAL_FAILURE(StartShow(P));
    ASSERT_TRUE(P.WaitUntilStalled()) << "the terminal's buffer never filled";
    ASSERT_TRUE(Running(P)) << "the program ended by itself";
    ASSERT_EQ(P.Modes().c_lflag & ECHO, 0u) << "the show had not taken the keyboard";

    const auto Asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(C.Ask(P));
    ASSERT_TRUE(P.WaitForExit()) << "still running while the terminal takes nothing";
    std::cout << C.Name << ": ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Asked).count()
              << " ms\n";
    if (C.Signal) {
      ASSERT_TRUE(WIFSIGNALED(P.Status()));
      EXPECT_EQ(WTERMSIG(P.Status()), C.Signal);
    } else {
      ASSERT_TRUE(WIFEXITED(P.Status()));
      EXPECT_EQ(WEXITSTATUS(P.Status()), 0);
    }
    const termios After = P.Modes();
    EXPECT_NE(After.c_lflag & ECHO, 0u) << "echo left off";
    EXPECT_NE(After.c_lflag & ICANON, 0u) << "line input left off";
  }
}

TEST(StalledTerminal, ATerminalGoneWhileTheHangupIsBlockedEndsTheShowWithZero) {
  TPtyProgram P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P, true));
  P.HangUp();
  ASSERT_TRUE(P.WaitForExit()) << "still writing to a terminal that is gone";
  ASSERT_TRUE(WIFEXITED(P.Status()));
  EXPECT_EQ(WEXITSTATUS(P.Status()), 0);
}

}  // namespace
