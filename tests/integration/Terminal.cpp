// The demo binary as a user meets it: in an 80 x 50 tmux pane, and with no
// terminal at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ShellCommands.h"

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

// Six lines must match exactly, the other four only hold some text. A failed ASSERT leaves just
// this helper, so callers check sizes again before reading on.
void ExpectBanner(const std::vector<std::string>& L, std::size_t At, std::size_t Count) {
  const std::string Rule(50, '-');
  const std::pair<std::size_t, std::string> Fixed[] = {
      {0, "Quilmark Contest 9   -   Invitation Demo"}, {1, ""}, {3, Rule}, {6, ""}, {8, Rule}, {9, "Loading content, please wait..."}};
  ASSERT_GE(L.size(), At + Count);
  for (const auto& [Line, Text] : Fixed)
    if (Line < Count) {
      EXPECT_EQ(L[At + Line], Text) << "banner line " << Line + 1;
    }
  // These four are read whatever Count is, so the size check covers them for a Count of 8 or more;
  // callers here pass 10.
  for (std::size_t Line : {2u, 4u, 5u, 7u}) EXPECT_FALSE(L[At + Line].empty()) << "banner line " << Line + 1;
}

// The demo started by a shell in its own 80 x 50 tmux server; the shell
// records the terminal settings before and after, and the exit status.
class TTmuxRun {
public:
  explicit TTmuxRun(const std::string& Environment = "") {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FSocket = "q9-" + std::string(Info->name()) + "-" + std::to_string(getpid());
    FDir = fs::temp_directory_path() / FSocket;
    fs::create_directories(FDir);
    std::ofstream Script(FDir / "run.sh");
    // The shell survives a Ctrl-C meant for the demo, to report on it.
    Script << "trap : INT\n"
           << "stty -g > " << Quote((FDir / "before").string()) << "\n"
           << "cd " << Quote(Q9_BINARY_DIR) << "\n"
           << "env SDL_AUDIODRIVER=dummy " << Environment << " sh -c 'echo $$ > " << Quote((FDir / "pid").string())
           << "; exec " << kBinary << "'\n"
           << "echo \"rc=$?\"\n"
           << "stty -g > " << Quote((FDir / "after").string()) << "\n"
           << "exec sleep 600\n";
    Script.close();
    Tmux("-f /dev/null new-session -d -x 80 -y 50 -s demo " + Quote("sh " + (FDir / "run.sh").string()));
  }
  ~TTmuxRun() {
    Tmux("kill-server");
    fs::remove_all(FDir);
  }

  std::string Tmux(const std::string& Arguments) const {
    return Capture("env -u TMUX tmux -L " + FSocket + " " + Arguments + " 2>/dev/null");
  }
  std::string Format(const std::string& Name) const {
    std::string V = Tmux("display-message -p -t demo " + Quote("#{" + Name + "}"));
    while (!V.empty() && V.back() == '\n') V.pop_back();
    return V;
  }
  std::vector<std::string> Screen() const { return Lines(Tmux("capture-pane -p -t demo")); }
  bool Showing() const { return Format("alternate_on") == "1"; }
  pid_t DemoPid() const { return static_cast<pid_t>(std::atoi(ReadFile(FDir / "pid").c_str())); }
  std::string Settings(const char* Name) const { return ReadFile(FDir / Name); }
  bool Ended() const {
    for (const auto& L : Screen())
      if (L.rfind("rc=", 0) == 0) return fs::exists(FDir / "after") && !Settings("after").empty();
    return false;
  }

private:
  std::string FSocket;
  fs::path FDir;
};

void ExpectShowRunning(const TTmuxRun& T) {
  ASSERT_TRUE(WaitFor([&] { return T.Showing(); })) << "the alternate screen never came";
  EXPECT_EQ(T.Format("cursor_flag"), "0") << "cursor not hidden";
  EXPECT_TRUE(WaitFor([&] { return T.Format("pane_title").rfind("QUIL9 - ", 0) == 0; })) << T.Format("pane_title");
}

// Everything back as it was, the closing banner, then the exit status.
void ExpectCleanEnd(const TTmuxRun& T, const std::string& Status) {
  ASSERT_TRUE(WaitFor([&] { return T.Ended(); })) << "the demo did not end";
  EXPECT_EQ(T.Format("alternate_on"), "0");
  EXPECT_EQ(T.Format("cursor_flag"), "1");
  EXPECT_EQ(T.Settings("before"), T.Settings("after"));
  const auto L = T.Screen();
  ExpectBanner(L, 0, 10);
  ASSERT_GE(L.size(), 21u);
  for (std::size_t I = 0; I < 9; ++I) EXPECT_EQ(L[10 + I], L[I]);
  EXPECT_EQ(L[19], "");
  EXPECT_EQ(L[20], Status);
}

TEST(Terminal, EscapeEndsTheShowAndRestoresTheTerminal) {
  TTmuxRun T;
  ExpectShowRunning(T);
  T.Tmux("send-keys -t demo Escape");
  ExpectCleanEnd(T, "rc=0");
}

TEST(Terminal, KeysAndResizesDoNotEndTheShowInTrueColourEither) {
  TTmuxRun T("COLORTERM=truecolor");
  ExpectShowRunning(T);
  T.Tmux("send-keys -t demo Up Left F1");
  T.Tmux("resize-window -t demo -x 40 -y 20");
  std::this_thread::sleep_for(200ms);  // many frames, each reading the keys
  EXPECT_EQ(T.Format("window_width"), "40");
  T.Tmux("resize-window -t demo -x 80 -y 50");
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(T.Showing());
  T.Tmux("send-keys -t demo Escape");
  ExpectCleanEnd(T, "rc=0");
}

TEST(Terminal, QuitSignalsEndTheShowLikeEscape) {
  struct TCase {
    const char* Name;
    std::function<void(const TTmuxRun&)> Send;
  };
  const TCase Cases[] = {
      {"Ctrl-C", [](const TTmuxRun& T) { T.Tmux("send-keys -t demo C-c"); }},
      {"SIGTERM", [](const TTmuxRun& T) { kill(T.DemoPid(), SIGTERM); }},
      {"SIGHUP", [](const TTmuxRun& T) { kill(T.DemoPid(), SIGHUP); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTmuxRun T;
    ExpectShowRunning(T);
    C.Send(T);
    ExpectCleanEnd(T, "rc=0");
  }
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
  TTmuxRun T;
  ExpectShowRunning(T);
  kill(T.DemoPid(), SIGTSTP);
  EXPECT_TRUE(WaitFor([&] { return T.Format("alternate_on") == "0" && T.Format("cursor_flag") == "1"; }));
  kill(T.DemoPid(), SIGCONT);
  EXPECT_TRUE(WaitFor([&] { return T.Showing() && T.Format("cursor_flag") == "0"; }));
  T.Tmux("send-keys -t demo Escape");
  ExpectCleanEnd(T, "rc=0");
}

TEST(Terminal, CrashSignalRestoresTheTerminalThenDies) {
  TTmuxRun T;
  ExpectShowRunning(T);
  kill(T.DemoPid(), SIGSEGV);
  ASSERT_TRUE(WaitFor([&] { return T.Ended(); }));
  EXPECT_EQ(T.Format("alternate_on"), "0");
  EXPECT_EQ(T.Format("cursor_flag"), "1");
  EXPECT_EQ(T.Settings("before"), T.Settings("after"));
  const auto L = T.Screen();
  ExpectBanner(L, 0, 10);
  EXPECT_NE(std::find(L.begin(), L.end(), "rc=" + std::to_string(128 + SIGSEGV)), L.end());
}

TEST(Terminal, WithoutATerminalReportsTheConsoleFailureAndDoesNotWait) {
  const fs::path Out = fs::temp_directory_path() / ("q9-noterm-" + std::to_string(getpid()));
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
  fs::remove(Out);
  ExpectBanner(L, 0, 10);
  ASSERT_EQ(L.size(), 11u);
  EXPECT_EQ(L[10], "quil9inv: failed acquiring Win32 console.");
}

}  // namespace
