// The demo binary as a user meets it: in an 80 x 50 tmux pane, and with no
// terminal at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ShellCommands.h"
#include "support/TmuxPane.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using namespace std::chrono_literals;

const std::string kBinary = Q9_BINARY_DIR "/bin/quil9inv";

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) Out.push_back(L);
  return Out;
}

void ExpectBanner(const std::vector<std::string>& L, std::size_t At, std::size_t Count) {
  const std::string Rule(50, '-');
  const std::pair<std::size_t, std::string> Fixed[] = {
      {0, "Quilmark Contest 9   -   Invitation Demo"}, {1, ""}, {3, Rule}, {6, ""}, {8, Rule},
      {9, "Loading content, please wait..."}};
  ASSERT_GE(L.size(), At + Count);
  for (const auto& [Line, Text] : Fixed)
    if (Line < Count) {
      EXPECT_EQ(L[At + Line], Text) << "banner line " << Line + 1;
    }
  for (std::size_t Line : {2u, 4u, 5u, 7u}) EXPECT_FALSE(L[At + Line].empty()) << "banner line " << Line + 1;
}

// The demo in its own 80 x 50 pane, with the show running.
void StartShow(TTmuxPane& P, const std::string& Environment = "") {
  ASSERT_TRUE(P.Start({.Program = kBinary, .WorkDir = Q9_BINARY_DIR, .Environment = Environment}));
  ASSERT_TRUE(WaitFor([&] { return P.Format("alternate_on") == "1"; })) << "the alternate screen never came";
  EXPECT_TRUE(WaitFor([&] { return P.Format("cursor_flag") == "0"; })) << "cursor not hidden";
  EXPECT_TRUE(WaitFor([&] { return P.Format("pane_title").rfind("QUIL9 - ", 0) == 0; })) << P.Format("pane_title");
}

// Everything back as it was, the closing banner, then the exit status.
void ExpectCleanEnd(const TTmuxPane& P, const std::string& Status) {
  ASSERT_TRUE(WaitFor([&] { return P.Ended(); })) << "the demo did not end";
  EXPECT_EQ(P.Format("alternate_on"), "0");
  EXPECT_EQ(P.Format("cursor_flag"), "1");
  EXPECT_EQ(P.File("before"), P.File("after"));
  const auto L = P.Screen();
  ExpectBanner(L, 0, 10);
  ASSERT_GE(L.size(), 21u);
  for (std::size_t I = 0; I < 9; ++I) EXPECT_EQ(L[10 + I], L[I]);
  EXPECT_EQ(L[19], "");
  EXPECT_EQ(L[20], Status);
}

TEST(Terminal, EscapeEndsTheShowAndRestoresTheTerminal) {
  TTmuxPane P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P));
  P.SendKeys("Escape");
  ExpectCleanEnd(P, "rc=0");
}

TEST(Terminal, KeysAndResizesDoNotEndTheShowInTrueColourEither) {
  TTmuxPane P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P, "COLORTERM=truecolor"));
  P.SendKeys("Up Left F1");
  P.Tmux("resize-window -t demo -x 40 -y 20");
  std::this_thread::sleep_for(200ms);  // many frames, each reading the keys
  EXPECT_EQ(P.Format("window_width"), "40");
  P.Tmux("resize-window -t demo -x 80 -y 50");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(P.Format("alternate_on"), "1");
  P.SendKeys("Escape");
  ExpectCleanEnd(P, "rc=0");
}

TEST(Terminal, QuitSignalsEndTheShowLikeEscape) {
  struct TCase {
    const char* Name;
    std::function<::testing::AssertionResult(const TTmuxPane&)> Send;
  };
  const TCase Cases[] = {
      {"Ctrl-C",
       [](const TTmuxPane& P) {
         P.SendKeys("C-c");
         return ::testing::AssertionSuccess();
       }},
      {"SIGTERM", [](const TTmuxPane& P) { return P.Signal(SIGTERM); }},
      {"SIGHUP", [](const TTmuxPane& P) { return P.Signal(SIGHUP); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTmuxPane P;
    ASSERT_NO_FATAL_FAILURE(StartShow(P));
    ASSERT_TRUE(C.Send(P));
    ExpectCleanEnd(P, "rc=0");
  }
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
  TTmuxPane P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P));
  ASSERT_TRUE(P.Signal(SIGTSTP));
  EXPECT_TRUE(WaitFor([&] { return P.Format("alternate_on") == "0" && P.Format("cursor_flag") == "1"; }));
  ASSERT_TRUE(P.Signal(SIGCONT));
  EXPECT_TRUE(WaitFor([&] { return P.Format("alternate_on") == "1" && P.Format("cursor_flag") == "0"; }));
  P.SendKeys("Escape");
  ExpectCleanEnd(P, "rc=0");
}

TEST(Terminal, CrashSignalRestoresTheTerminalThenDies) {
  TTmuxPane P;
  ASSERT_NO_FATAL_FAILURE(StartShow(P));
  ASSERT_TRUE(P.Signal(SIGSEGV));
  ASSERT_TRUE(WaitFor([&] { return P.Ended(); }));
  EXPECT_EQ(P.Format("alternate_on"), "0");
  EXPECT_EQ(P.Format("cursor_flag"), "1");
  EXPECT_EQ(P.File("before"), P.File("after"));
  const auto L = P.Screen();
  ExpectBanner(L, 0, 10);
  EXPECT_NE(std::find(L.begin(), L.end(), "rc=" + std::to_string(128 + SIGSEGV)), L.end());
}

TEST(Terminal, WithoutATerminalReportsTheConsoleFailureAndDoesNotWait) {
  const TScratchDir Dir;
  const fs::path Out = Dir.Path() / "out";
  int Input[2];
  ASSERT_EQ(pipe(Input), 0);  // kept open: a wait for Enter would hang
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    setsid();
    const int Fd = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(Input[0], 0);
    dup2(Fd, 1);
    dup2(Fd, 2);
    close(Input[1]);
    execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(Input[0]);
  int Status = 0;
  const bool Exited = WaitFor([&] { return waitpid(Child, &Status, WNOHANG) == Child; });
  if (!Exited) {
    kill(Child, SIGKILL);
    waitpid(Child, &Status, 0);
  }
  close(Input[1]);
  ASSERT_TRUE(Exited) << "still running: it waited";
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 1) << "the show never ran";
  const auto L = Lines(ReadFile(Out));
  ExpectBanner(L, 0, 10);
  ASSERT_EQ(L.size(), 11u);
  EXPECT_EQ(L[10], "quil9inv: failed acquiring Win32 console.");
}

}  // namespace
