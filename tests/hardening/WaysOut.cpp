// Every way out of the program, each in its own 80 x 50 tmux pane: the
// terminal must be left as it was found (the same stty settings, cursor
// shown, main screen, no escape sequence left open) and the exit status
// must be the one the way out stands for.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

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

// One program started in its own tmux server by a shell that records the
// terminal settings before and after; between them a second shell runs the
// program and records its exit status. That one outlives a Ctrl-C or a
// hangup meant for the program; the first shell, like a login shell, is
// hung up when the pane closes, and the hangup reaches the program as when
// a user closes the window. Everything the pane receives is copied to a
// file from the first byte on.
class TPane {
public:
  TPane(const std::string& Command, const fs::path& WorkDir) {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FSocket = "q9-hard-" + std::string(Info->name()) + "-" + std::to_string(getpid()) + "-" + std::to_string(++Serial);
    FDir = fs::temp_directory_path() / FSocket;
    fs::create_directories(FDir);
    std::ofstream Script(FDir / "run.sh");
    Script << "trap : INT\n"
           << "stty -g > " << Path("before") << "\n"
           << "while [ ! -e " << Path("go") << " ]; do sleep 0.02; done\n"
           << "cd " << Quote(WorkDir.string()) << "\n"
           << "SDL_AUDIODRIVER=dummy sh -c 'trap : INT HUP; echo $$ > " << Path("recorder") << "; \"$0\" \"$@\"; echo $? > "
           << Path("status") << "' " << Command << "\n"
           << "echo \"rc=$(cat " << Path("status") << ")\"\n"
           << "stty -g > " << Path("after") << "\n"
           << "exec sleep 600\n";
    Script.close();
    Tmux("-f /dev/null new-session -d -x 80 -y 50 -s demo " + Quote("sh " + (FDir / "run.sh").string()));
    Tmux("pipe-pane -t demo " + Quote("cat > " + Path("raw")));
    std::ofstream(FDir / "go").close();
  }
  ~TPane() {
    Tmux("kill-server");
    fs::remove_all(FDir);
  }
  TPane(const TPane&) = delete;
  TPane& operator=(const TPane&) = delete;

  std::string Tmux(const std::string& Arguments) const {
    return Capture("env -u TMUX tmux -L " + FSocket + " " + Arguments + " 2>/dev/null");
  }
  std::string Format(const std::string& Name) const {
    std::string V = Tmux("display-message -p -t demo " + Quote("#{" + Name + "}"));
    while (!V.empty() && V.back() == '\n') V.pop_back();
    return V;
  }
  bool ScreenHas(const std::string& Line) const {
    std::istringstream In(Tmux("capture-pane -p -t demo"));
    for (std::string L; std::getline(In, L);)
      if (L.rfind(Line, 0) == 0) return true;
    return false;
  }
  std::string File(const char* Name) const { return ReadFile(FDir / Name); }
  // The program: the recording shell's one child.
  pid_t Pid() const {
    const pid_t Recorder = static_cast<pid_t>(std::atoi(File("recorder").c_str()));
    for (const auto& Entry : fs::directory_iterator("/proc")) {
      // /proc/PID/stat: pid (comm) state ppid ...; comm may hold spaces.
      const std::string Stat = ReadFile(Entry.path() / "stat");
      const std::size_t Close = Stat.rfind(')');
      if (Close == std::string::npos) continue;
      std::istringstream Rest(Stat.substr(Close + 1));
      std::string State;
      pid_t Parent = 0;
      if (Rest >> State >> Parent && Parent == Recorder) return static_cast<pid_t>(std::atoi(Stat.c_str()));
    }
    return 0;
  }
  bool Ended() const { return !File("after").empty(); }
  bool Exited() const { return !File("status").empty(); }
  int Status() const { return std::atoi(File("status").c_str()); }
  // What the program sent: the pane's bytes up to the shell's status line.
  std::string ProgramOutput() const {
    const std::string Raw = File("raw");
    return Raw.substr(0, Raw.find("rc="));
  }

private:
  std::string Path(const char* Name) const { return Quote((FDir / Name).string()); }

  static inline int Serial = 0;
  std::string FSocket;
  fs::path FDir;
};

void ExpectShowRunning(const TPane& P) {
  ASSERT_TRUE(WaitFor([&] { return P.Format("alternate_on") == "1" && P.Format("cursor_flag") == "0"; }))
      << "the show never took the screen";
}

// The terminal as it was found, and the status the shell saw.
void ExpectRestored(const TPane& P, int Status) {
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
      {"plain \xe2\x96\x91 text", true, false}, {"\x1b[38;2;1", false, false}, {"\x1b]0;title", false, false},
      {"\x1b]0;title\a", true, false},          {"\x1b]0;title\x1b\\", true, false},          {"\xe2\x96", false, false},    {"\x1b[?2026h\x1b[0m", true, true},
      {"\x1b[?2026h\x1b[38;2\x1b[?2026l", true, false}, {"\x1b[38;2\x18", true, false},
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
    std::function<void(const TPane&)> Send;
  };
  const TCase Cases[] = {
      {"Escape", [](const TPane& P) { P.Tmux("send-keys -t demo Escape"); }},
      {"Ctrl-C", [](const TPane& P) { P.Tmux("send-keys -t demo C-c"); }},
      {"SIGTERM",
       [](const TPane& P) {
         const pid_t Pid = P.Pid();
         ASSERT_GT(Pid, 0);  // kill(0) would hit the test itself
         kill(Pid, SIGTERM);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPane P(Quote(kDemo), Q9_BINARY_DIR);
    ExpectShowRunning(P);
    C.Send(P);
    ExpectRestored(P, 0);
    EXPECT_TRUE(P.ScreenHas("Quilmark Contest 9")) << "closing banner";
  }
}

TEST(WaysOut, ClosingThePaneHangsUpAndTheProgramEndsWithStatusZero) {
  TPane P(Quote(kDemo), Q9_BINARY_DIR);
  ExpectShowRunning(P);
  const pid_t Pid = P.Pid();
  ASSERT_GT(Pid, 0);
  P.Tmux("kill-pane -t demo");
  // No terminal is left to inspect: the program must notice and end, not
  // spin or hang on the vanished terminal.
  ASSERT_TRUE(WaitFor([&] { return P.Exited(); })) << "still running after the hangup";
  EXPECT_EQ(P.Status(), 0);
  EXPECT_NE(kill(Pid, 0), 0);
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
    TPane P(Quote(kProbe) + " " + C.Signal + " " + C.Cut, fs::temp_directory_path());
    ExpectRestored(P, 128 + C.Number);
  }
}

TEST(WaysOut, LoadingFailureWaitsForEnterOnTheMainScreen) {
  // No archive in the working directory: the first loading step fails.
  const fs::path Empty = fs::temp_directory_path() / ("q9-noarchive-" + std::to_string(getpid()));
  fs::create_directories(Empty);
  TPane P(Quote(kDemo), Empty);
  ASSERT_TRUE(WaitFor([&] { return P.ScreenHas(kPrompt); }));
  EXPECT_TRUE(P.ScreenHas("Failed to load ASCII conversion tables."));
  EXPECT_EQ(P.Format("alternate_on"), "0");
  EXPECT_EQ(P.Format("cursor_flag"), "1");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(P.Exited()) << "did not wait for Enter";
  P.Tmux("send-keys -t demo Enter");
  ExpectRestored(P, 1);
  fs::remove_all(Empty);
}

TEST(WaysOut, LoadingFailureWithStandardInputClosedOrAtItsEndDoesNotWait) {
  const fs::path Empty = fs::temp_directory_path() / ("q9-noarchive-" + std::to_string(getpid()));
  fs::create_directories(Empty);
  for (const char* Input : {"<&-", "</dev/null"}) {
    SCOPED_TRACE(Input);
    TPane P(Quote(kDemo) + " " + Input, Empty);
    ExpectRestored(P, 1);
    EXPECT_TRUE(P.ScreenHas(kPrompt));
  }
  fs::remove_all(Empty);
}

}  // namespace
