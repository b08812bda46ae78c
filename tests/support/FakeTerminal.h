// A scripted terminal for the real program: runs it in a pseudo-terminal of a
// given size in a session of its own, keeps everything it writes (with when
// it arrived), answers the start-up queries it is told to answer, and types
// keys into it. It can also stop reading, as a stalled link does, and hang
// up, as a window closing does. The program is killed and reaped by the
// destructor if it still runs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace faketerm {

using TClock = std::chrono::steady_clock;

// Which queries get an answer; an answer names its query and its reply.
struct TAnswer {
  std::string Query, Reply;
};
inline const TAnswer kCellSize{"\x1b[16t", "\x1b[6;16;8t"};  // 8 x 16 pixel cells
inline const TAnswer kSyncMode{"\x1b[?2026$p", "\x1b[?2026;2$y"};
inline const TAnswer kTrueColor{"\x1bP$qm\x1b\\", "\x1bP1$r0;38:2::1:2:3m\x1b\\"};
inline const TAnswer kAttributes{"\x1b[c", "\x1b[?62;22c"};
inline const std::vector<TAnswer> kAnswerAll = {kCellSize, kSyncMode, kTrueColor, kAttributes};
inline const std::vector<TAnswer> kAnswerAttributes = {kAttributes};
// A VT102-class terminal (st, alacritty): only the device attributes.
inline const std::vector<TAnswer> kAnswerVt102 = {{"\x1b[c", "\x1b[?6c"}};

// The environment a run gets unless it says otherwise.
inline const std::vector<std::string> kPlainEnvironment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent",
                                                           "SDL_AUDIODRIVER=dummy", "TERM=xterm-256color"};

struct TSetup {
  std::string Program;
  std::string Directory = "/";  // where it runs
  std::vector<std::string> Arguments;
  std::vector<std::string> Environment = kPlainEnvironment;  // the whole of it
  int Columns = 80, Rows = 50;
  std::vector<TAnswer> Answers;
  // As when a parent blocks the hangup signal: a closed terminal then shows
  // only as failing reads and writes (EIO).
  bool BlockHangup = false;
};

class TFakeTerminal {
public:
  explicit TFakeTerminal(const TSetup& Setup);
  ~TFakeTerminal();
  TFakeTerminal(const TFakeTerminal&) = delete;
  TFakeTerminal& operator=(const TFakeTerminal&) = delete;

  bool Started() const { return FChild > 0; }
  pid_t Pid() const { return FChild; }

  std::string Output() const;
  // Seconds from the start until the output had reached Size bytes, or -1.
  double SecondsUntilSize(std::size_t Size) const;

  // What a window resize does: the new size, and SIGWINCH to the program.
  void Resize(int Columns, int Rows) const;
  // As typed at the keyboard.
  bool Type(std::string_view Bytes) const;
  // False when the program is gone.
  bool Signal(int Number) const;

  // Reading stops until resumed, so the program's writes fill the terminal.
  void StopReading() { FPaused = true; }
  void ResumeReading() { FPaused = false; }
  // Bytes written by the program that nobody has read yet.
  std::size_t Unread() const;
  // Bytes typed that the program has not read: a shell would get them next.
  std::size_t Untaken() const;
  // Waits, not reading, until the terminal's buffer stays full.
  bool WaitUntilStalled();
  // Closes the terminal's other end.
  void HangUp();
  // The terminal's settings now (the two ends share them).
  termios Modes() const;

  // Polls the child until it ends or Patience passes; its wait status, or -1.
  int Wait(std::chrono::milliseconds Patience = std::chrono::seconds(30));
  bool Running() { return Wait(std::chrono::milliseconds(0)) == -1; }
  // Waits until the program is stopped by a signal (Ctrl-Z).
  bool WaitUntilStopped() const;

private:
  void Read();
  std::string Answer(std::size_t& From);
  void StopReader();

  std::vector<TAnswer> FAnswers;
  int FMaster = -1;
  pid_t FChild = -1;
  int FStatus = 0;
  std::atomic<bool> FExited{false}, FStop{false}, FDrained{false}, FPaused{false};
  TClock::time_point FStart;
  mutable std::mutex FMutex;
  std::string FOutput;
  std::vector<std::pair<std::size_t, TClock::time_point>> FArrivals;  // output size after each read
  std::thread FReader;
};

}  // namespace faketerm
