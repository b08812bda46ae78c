#include "platform/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

// A terminal that stops taking output (flow control, a window that stopped
// reading) must not hold the show: a frame waits this long for room, then
// its rest waits for the next frame while keys and quit requests are seen.
constexpr int kFrameWaitMs = 50;
// Giving the screen back waits at most this long; the settings are restored
// whether or not the sequences got through.
constexpr int kLeaveWaitMs = 200;
constexpr long kNsPerMs = 1000000;
// A frame cut in an escape sequence or a character is cancelled with CAN
// (ECMA-48) before anything else is sent, never completed afterwards.
constexpr char kCancel[] = "\x18";
// Room for the largest frame, so a cut frame's rest is kept without allocating.
constexpr std::size_t kPendingCapacity = 1 << 18;

// Shared with the signal handlers, so plain and set before they are installed.
struct TSavedTerminal {
  int OutFd = -1;
  int InFd = -1;
  // Our own open file description of the terminal, non-blocking: setting
  // O_NONBLOCK on the shared one would reach the shell and standard input.
  int WriteFd = -1;
  bool HaveModes = false;
  termios Modes{};
  termios RawModes{};
  volatile sig_atomic_t CursorHidden = 0;
  volatile sig_atomic_t FrameCut = 0;  // the terminal holds part of a frame
};
TSavedTerminal Saved;
// Atomics, not sig_atomic_t: any thread (the audio library's too) may take
// the signal while the main thread reads them.
std::atomic<bool> QuitRequested{false};
std::atomic<bool> Resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction OldActions[NSIG];

enum class TWriteEnd { Done, Stalled, Gone };

std::int64_t NowMs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::int64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / kNsPerMs;
}

// Async-signal-safe. Writes until all is sent, WaitMs have passed, a quit
// request arrives while StopOnQuit, or the terminal is gone (hung up: EIO).
// Written counts the bytes that went out.
TWriteEnd WriteBounded(const char* Data, std::size_t Length, int WaitMs, bool StopOnQuit, std::size_t& Written) {
  Written = 0;
  const std::int64_t Deadline = NowMs() + WaitMs;
  bool Refused = false;
  while (Written < Length) {
    const ssize_t N = write(Saved.WriteFd, Data + Written, Length - Written);
    if (N > 0) {
      Written += static_cast<std::size_t>(N);
      Refused = false;
      continue;
    }
    if (N < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return TWriteEnd::Gone;
    const std::int64_t Left = Deadline - NowMs();
    if (Left <= 0 || (StopOnQuit && QuitRequested)) return TWriteEnd::Stalled;
    if (N < 0 && errno == EINTR) continue;
    // A terminal with output stopped may still poll writable: do not spin.
    if (Refused) {
      const timespec Pause{0, kNsPerMs};
      nanosleep(&Pause, nullptr);
    }
    pollfd Poll{Saved.WriteFd, POLLOUT, 0};
    poll(&Poll, 1, static_cast<int>(Left));
    Refused = true;
  }
  return TWriteEnd::Done;
}

TWriteEnd WriteWithin(const char* Data, std::size_t Length, int WaitMs) {
  std::size_t Written = 0;
  return WriteBounded(Data, Length, WaitMs, false, Written);
}

template <std::size_t N>
TWriteEnd WriteText(const char (&Text)[N]) {
  return WriteWithin(Text, N - 1, kLeaveWaitMs);
}

// Async-signal-safe; bounded however little the terminal takes.
TWriteEnd LeaveScreen() {
  TWriteEnd End = TWriteEnd::Done;
  if (Saved.FrameCut) End = WriteText(kCancel);
  if (End == TWriteEnd::Done) End = WriteText(kLeave);
  Saved.FrameCut = 0;
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.Modes);
  return End;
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
    Saved.WriteFd = OpenOwnDescription(OutFd);
    FPending.reserve(kPendingCapacity);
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
    const bool Taken = LeaveScreen() == TWriteEnd::Done;
    RemoveHandlers();
    // A terminal that takes nothing would block what standard output writes
    // next (the closing banner) forever: let those writes fail instead.
    if (!Taken && Saved.OutFd == STDOUT_FILENO && Saved.WriteFd != Saved.OutFd) dup2(Saved.WriteFd, STDOUT_FILENO);
    if (Saved.WriteFd != Saved.OutFd) close(Saved.WriteFd);
    if (FOwnsOut) close(Saved.OutFd);
    if (FOwnsIn && Saved.InFd != Saved.OutFd) close(Saved.InFd);
    Saved = TSavedTerminal{};
  }

  bool Present(const TCharInfo* Cells) override {
    if (Resized.exchange(false)) {
      int Columns = kConsoleWidth, Rows = kConsoleHeight;
      QuerySize(Saved.OutFd, Columns, Rows);
      FEncoder.Resize(Columns, Rows);
      CancelCutFrame();
    }
    // The terminal shows nothing new until the cut frame's rest is in: this
    // frame is dropped, the encoder still knowing what the screen will show.
    if (!FPending.empty()) return Send(std::string_view(FPending)) != TWriteEnd::Gone;
    return Send(FEncoder.Encode(Cells)) != TWriteEnd::Gone;
  }

  void SetTitle(const std::string& Text) override {
    // Control bytes would end the title early and run as commands.
    std::string Title = "\x1b]0;";
    for (char C : Text)
      if (static_cast<unsigned char>(C) >= 0x20 && C != 0x7F) Title += C;
    Title += '\a';
    NoteGone(WriteWithin(Title.data(), Title.size(), kLeaveWaitMs));
  }

  void SetCursorVisible(bool Visible) override {
    Saved.CursorHidden = Visible ? 0 : 1;
    NoteGone(Visible ? WriteText(kShowCursor) : WriteText(kHideCursor));
  }

private:
  // A descriptor of the terminal of our own to make non-blocking; the shared
  // one (blocking) when the terminal cannot be opened again.
  static int OpenOwnDescription(int Fd) {
    char Path[PATH_MAX];
    const int Own = ttyname_r(Fd, Path, sizeof Path) == 0 ? open(Path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK) : -1;
    return Own >= 0 ? Own : Fd;
  }

  // A terminal that is gone (EIO: hung up while the hangup signal was
  // blocked or ignored) ends the show as the hangup itself would.
  static TWriteEnd NoteGone(TWriteEnd End) {
    if (End == TWriteEnd::Gone) QuitRequested = true;
    return End;
  }

  // Sends Bytes, keeping what the terminal did not take in time; a quit
  // request stops the wait at once.
  TWriteEnd Send(std::string_view Bytes) {
    std::size_t Written = 0;
    const TWriteEnd End = NoteGone(WriteBounded(Bytes.data(), Bytes.size(), kFrameWaitMs, true, Written));
    if (End == TWriteEnd::Stalled) {
      FPending.assign(Bytes.substr(Written));  // Bytes may lie in FPending: assign allows that
      Saved.FrameCut = Written > 0 || Saved.FrameCut;
    } else {
      FPending.clear();
      Saved.FrameCut = 0;
    }
    return End;
  }

  // A full redraw follows: what is left of a cut frame is not worth sending.
  void CancelCutFrame() {
    if (Saved.FrameCut) NoteGone(WriteText(kCancel));
    Saved.FrameCut = 0;
    FPending.clear();
  }

  std::string FPending;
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
