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

#include "support/FakeTerminal.h"
#include "support/ShellCommands.h"

namespace {

using namespace faketerm;
using shelltest::WaitFor;

// The show's frames follow its first full redraw; a terminal that answers no
// query gets them unwrapped, so they are counted in bytes: several frames' worth.
constexpr std::string_view kFirstFrame = "\x1b[2J";
constexpr std::size_t kShowBytes = 20000;
constexpr std::string_view kMainScreen = "\x1b[?1049l";

bool ShowDrawing(const std::string& Output) {
  const std::size_t At = Output.find(kFirstFrame);
  return At != std::string::npos && Output.size() - At > kShowBytes;
}

TSetup Show(bool BlockHangup = false) {
  TSetup S;
  S.Program = Q9_BINARY_DIR "/bin/quil9inv";
  S.Directory = Q9_BINARY_DIR;
  S.BlockHangup = BlockHangup;
  return S;
}

void ExpectDrawing(TFakeTerminal& P) {
  ASSERT_TRUE(P.Started());
  ASSERT_TRUE(WaitFor([&] { return ShowDrawing(P.Output()); })) << "the show never drew:\n" << P.Output();
}

TEST(StalledTerminal, QuitRequestsAndCrashesEndTheShowWhileTheTerminalTakesNothing) {
  struct TCase {
    const char* Name;
    std::function<bool(TFakeTerminal&)> Ask;
    int Signal;  // the signal it dies of, 0 for a normal end with status 0
  };
  const TCase Cases[] = {
      {"Escape", [](TFakeTerminal& P) { return P.Type("\x1b"); }, 0},
      {"Ctrl-C", [](TFakeTerminal& P) { return P.Type("\x03"); }, 0},
      {"SIGTERM", [](TFakeTerminal& P) { return P.Signal(SIGTERM); }, 0},
      {"SIGSEGV", [](TFakeTerminal& P) { return P.Signal(SIGSEGV); }, SIGSEGV},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeTerminal P(Show());
    ASSERT_NO_FATAL_FAILURE(ExpectDrawing(P));
    ASSERT_TRUE(P.WaitUntilStalled()) << "the terminal's buffer never filled";
    ASSERT_TRUE(P.Running()) << "the program ended by itself";
    const std::size_t Seen = P.Output().size();
    ASSERT_EQ(P.Modes().c_lflag & ECHO, 0u) << "the show had not taken the keyboard";

    const auto Asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(C.Ask(P));
    const int Status = P.Wait();
    ASSERT_NE(Status, -1) << "still running while the terminal takes nothing";
    std::cout << C.Name << ": ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Asked).count()
              << " ms\n";
    if (C.Signal) {
      ASSERT_TRUE(WIFSIGNALED(Status));
      EXPECT_EQ(WTERMSIG(Status), C.Signal);
    } else {
      ASSERT_TRUE(WIFEXITED(Status));
      EXPECT_EQ(WEXITSTATUS(Status), 0);
    }
    const termios After = P.Modes();
    EXPECT_NE(After.c_lflag & ECHO, 0u) << "echo left off";
    EXPECT_NE(After.c_lflag & ICANON, 0u) << "line input left off";
    // A link that reads again gets the screen back, not the frames it held.
    P.ResumeReading();
    EXPECT_TRUE(WaitFor([&] { return P.Output().find(kMainScreen, Seen) != std::string::npos; }))
        << "the leave sequence never came through";
  }
}

TEST(StalledTerminal, ATerminalGoneWhileTheHangupIsBlockedEndsTheShowWithZero) {
  TFakeTerminal P(Show(true));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawing(P));
  P.HangUp();
  const int Status = P.Wait();
  ASSERT_NE(Status, -1) << "still writing to a terminal that is gone";
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
}

}  // namespace
