#include "platform/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ConsoleDevice.h"
#include "platform/TermEncoder.h"

namespace {

// Push the title, alternate screen, no autowrap (a cell in the last column
// must never scroll), then ask for an 80 x 50 window.
constexpr char kEnter[] = "\x1b[22;0t\x1b[?1049h\x1b[?7l\x1b[8;50;80t";
// Always closes the synchronized update: a terminal left inside one stops
// showing output.
constexpr char kLeave[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

// Shared with the signal handlers, so plain and set before they are installed.
struct TSavedTerminal {
  int OutFd = -1;
  int InFd = -1;
  bool HaveModes = false;
  termios Modes{};
  termios RawModes{};
  volatile sig_atomic_t CursorHidden = 0;
};
TSavedTerminal Saved;
// Atomics, not sig_atomic_t: any thread (the audio library's too) may take
// the signal while the main thread reads them.
std::atomic<bool> QuitRequested{false};
std::atomic<bool> Resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction OldActions[NSIG];

// Async-signal-safe: a write that may be cut short is retried, nothing more.
void WriteAll(int Fd, const char* Data, std::size_t Length) {
  while (Length > 0) {
    const ssize_t N = write(Fd, Data, Length);
    if (N < 0) {
      if (errno == EINTR) continue;
      return;
    }
    Data += N;
    Length -= static_cast<std::size_t>(N);
  }
}

template <std::size_t N>
void WriteText(const char (&Text)[N]) {
  WriteAll(Saved.OutFd, Text, N - 1);
}

void LeaveScreen() {
  WriteText(kLeave);
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.Modes);
}

void EnterScreen() {
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.RawModes);
  WriteText(kEnter);
  if (Saved.CursorHidden) WriteText(kHideCursor);
}

void OnQuit(int) { QuitRequested = true; }
void OnResize(int) { Resized = true; }

void OnCrash(int Signal) {
  const int SavedErrno = errno;
  LeaveScreen();
  signal(Signal, SIG_DFL);
  raise(Signal);  // delivered with the default action once this returns
  errno = SavedErrno;
}

// Ctrl-Z: hand the terminal back while stopped, take it again on resume.
void OnStop(int) {
  const int SavedErrno = errno;
  LeaveScreen();
  raise(SIGSTOP);
  EnterScreen();
  Resized = true;
  errno = SavedErrno;
}

void Install(int Signal, void (*Handler)(int), int Flags) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = Flags;  // no SA_RESTART: a quit signal must cut the frame's sleep short
  sigaction(Signal, &Action, &OldActions[Signal]);
}

void InstallHandlers() {
  for (int S : kQuitSignals) Install(S, OnQuit, 0);
  for (int S : kCrashSignals) Install(S, OnCrash, SA_RESETHAND | SA_NODEFER);
  Install(SIGWINCH, OnResize, 0);
  Install(SIGTSTP, OnStop, 0);
}

void RemoveHandlers() {
  for (int S : kQuitSignals) sigaction(S, &OldActions[S], nullptr);
  for (int S : kCrashSignals) sigaction(S, &OldActions[S], nullptr);
  sigaction(SIGWINCH, &OldActions[SIGWINCH], nullptr);
  sigaction(SIGTSTP, &OldActions[SIGTSTP], nullptr);
}

// No echo, no line editing, bytes as they come; Ctrl-C and friends still
// raise their signals.
termios RawFrom(const termios& Modes) {
  termios Raw = Modes;
  Raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
  Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  Raw.c_cc[VMIN] = 0;
  Raw.c_cc[VTIME] = 0;
  return Raw;
}

bool QuerySize(int Fd, int& Columns, int& Rows) {
  winsize Size{};
  if (ioctl(Fd, TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0 || Size.ws_row == 0) return false;
  Columns = Size.ws_col;
  Rows = Size.ws_row;
  return true;
}

class TTerminalDevice final : public TConsoleDevice {
public:
  TTerminalDevice(int OutFd, int InFd, bool OwnsOut, bool OwnsIn)
      : FOwnsOut(OwnsOut), FOwnsIn(OwnsIn), FEncoder(ColorModeFromEnvironment(std::getenv("COLORTERM"))) {
    Saved = TSavedTerminal{};
    Saved.OutFd = OutFd;
    Saved.InFd = InFd;
    if (InFd >= 0 && tcgetattr(InFd, &Saved.Modes) == 0) {
      Saved.HaveModes = true;
      Saved.RawModes = RawFrom(Saved.Modes);
    }
    QuitRequested = false;
    Resized = true;
    InstallHandlers();
    EnterScreen();
  }

  ~TTerminalDevice() override {
    LeaveScreen();
    RemoveHandlers();
    if (FOwnsOut) close(Saved.OutFd);
    if (FOwnsIn && Saved.InFd != Saved.OutFd) close(Saved.InFd);
    Saved = TSavedTerminal{};
  }

  bool Present(const TCharInfo* Cells) override {
    if (Resized.exchange(false)) {
      int Columns = kConsoleWidth, Rows = kConsoleHeight;
      QuerySize(Saved.OutFd, Columns, Rows);
      FEncoder.Resize(Columns, Rows);
    }
    const std::string_view Bytes = FEncoder.Encode(Cells);
    return Bytes.empty() || WriteChecked(Bytes.data(), Bytes.size());
  }

  void SetTitle(const std::string& Text) override {
    const std::string Title = TitleSequence(Text);
    WriteChecked(Title.data(), Title.size());
  }

  void SetCursorVisible(bool Visible) override {
    Saved.CursorHidden = Visible ? 0 : 1;
    if (Visible)
      WriteText(kShowCursor);
    else
      WriteText(kHideCursor);
  }

private:
  static bool WriteChecked(const char* Data, std::size_t Length) {
    while (Length > 0) {
      const ssize_t N = write(Saved.OutFd, Data, Length);
      if (N < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      Data += N;
      Length -= static_cast<std::size_t>(N);
    }
    return true;
  }

  bool FOwnsOut, FOwnsIn;
  TTermEncoder FEncoder;
};

}  // namespace

std::unique_ptr<TConsoleDevice> OpenTerminalDevice() {
  int OutFd = STDOUT_FILENO;
  bool OwnsOut = false;
  if (!isatty(OutFd)) {
    OutFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (OutFd < 0) return nullptr;
    OwnsOut = true;
  }
  int InFd = STDIN_FILENO;
  bool OwnsIn = false;
  if (!isatty(InFd)) {
    if (OwnsOut) {
      InFd = OutFd;
    } else {
      InFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
      OwnsIn = InFd >= 0;
    }
  }
  return std::make_unique<TTerminalDevice>(OutFd, InFd, OwnsOut, OwnsIn);
}

int TerminalInputDescriptor() { return Saved.InFd; }

bool TerminalQuitRequested() { return QuitRequested; }
