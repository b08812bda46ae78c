#include "platform/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/ConsoleDevice.h"
#include "platform/Keyboard.h"
#include "platform/TermEncoder.h"
#include "platform/TermProbe.h"

namespace {

// Push the title, alternate screen, no autowrap (a cell in the last column
// must never scroll).
constexpr char kEnter[] = "\x1b[22;0t\x1b[?1049h\x1b[?7l";
// Only sent where frames were wrapped: other terminals complain of it.
constexpr char kSyncEnd[] = "\x1b[?2026l";
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

// The answers to the start-up queries take a few milliseconds where they come.
constexpr int kProbeMs = 150;
constexpr std::size_t kWindowTextBytes = sizeof "\x1b[8;65535;65535t";

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

// Shared with the signal handlers, so plain and set before they are installed.
// A window request ("CSI 8 ; rows ; columns t"), complete once Length is set.
struct TWindowText {
  char Text[kWindowTextBytes]{};
  volatile sig_atomic_t Length = 0;
};

struct TSavedTerminal {
  int OutFd = -1;
  int InFd = -1;
  bool HaveModes = false;
  termios Modes{};
  termios RawModes{};
  volatile sig_atomic_t CursorHidden = 0;
  volatile sig_atomic_t SyncUsed = 0;
  TWindowText AskWindow;      // the picture's size, when the program asked for it
  TWindowText RestoreWindow;  // the size found at start, asked for again on the way out
};
TSavedTerminal Saved;
// Atomics, not sig_atomic_t: any thread (the audio library's too) may take
// the signal while the main thread reads them.
std::atomic<bool> QuitRequested{false};
std::atomic<bool> Resized{false};
std::atomic<bool> Redraw{false};  // the screen was handed back and taken again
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

void WriteWindow(const TWindowText& Window) {
  if (Window.Length > 0) WriteAll(Saved.OutFd, Window.Text, static_cast<std::size_t>(Window.Length));
}

void LeaveScreen() {
  if (Saved.SyncUsed) WriteText(kSyncEnd);
  WriteText(kLeave);
  WriteWindow(Saved.RestoreWindow);
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.Modes);
}

void EnterScreen() {
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.RawModes);
  WriteText(kEnter);
  WriteWindow(Saved.AskWindow);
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
  Redraw = true;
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

bool QuerySize(int Fd, winsize& Size) {
  Size = winsize{};
  return ioctl(Fd, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0 && Size.ws_row > 0;
}

void SetWindowText(TWindowText& Window, int Rows, int Columns) {
  Window.Length = 0;
  const int N = std::snprintf(Window.Text, sizeof Window.Text, "\x1b[8;%d;%dt", Rows, Columns);
  if (N > 0 && static_cast<std::size_t>(N) < sizeof Window.Text) Window.Length = N;
}

class TTerminalDevice;
// The open device; the keys are read through it.
std::atomic<TTerminalDevice*> Current{nullptr};
std::atomic<bool> DeviceOpen{false};

class TTerminalDevice final : public TConsoleDevice {
public:
  TTerminalDevice(int OutFd, int InFd, bool OwnsOut, bool OwnsIn, const TTermOptions& Options)
      : FOwnsOut(OwnsOut), FOwnsIn(OwnsIn), FOptions(Options), FKeyboard(InFd) {
    Saved = TSavedTerminal{};
    Saved.OutFd = OutFd;
    Saved.InFd = InFd;
    if (InFd >= 0 && tcgetattr(InFd, &Saved.Modes) == 0) {
      Saved.HaveModes = true;
      Saved.RawModes = RawFrom(Saved.Modes);
    }
    QuitRequested = false;
    Resized = true;
    Redraw = false;
    InstallHandlers();
    EnterScreen();
    Probe();
    AskForWindow();
    FEncoder = std::make_unique<TTermEncoder>(ChooseColorMode(FOptions.Colors, FFacts), FFacts.SyncUpdate);
    Saved.SyncUsed = FFacts.SyncUpdate ? 1 : 0;
    Current = this;
  }

  ~TTerminalDevice() override {
    Current = nullptr;
    LeaveScreen();
    RemoveHandlers();
    if (FOwnsOut) close(Saved.OutFd);
    if (FOwnsIn && Saved.InFd != Saved.OutFd) close(Saved.InFd);
    Saved = TSavedTerminal{};
    DeviceOpen = false;
  }

  bool Present(const TCharInfo* Cells) override {
    if (Resized.exchange(false)) Place();
    if (Redraw.exchange(false)) FEncoder->Invalidate();
    const std::string_view Bytes = FEncoder->Encode(Cells);
    return Bytes.empty() || WriteChecked(Bytes.data(), Bytes.size());
  }
  void SetTitle(const std::string& Text) override {
    // Control bytes would end the title early and run as commands.
    std::string Title = "\x1b]0;";
    for (char C : Text)
      if (static_cast<unsigned char>(C) >= 0x20 && C != 0x7F) Title += C;
    Title += '\a';
    WriteChecked(Title.data(), Title.size());
  }

  void SetCursorVisible(bool Visible) override {
    Saved.CursorHidden = Visible ? 0 : 1;
    if (Visible)
      WriteText(kShowCursor);
    else
      WriteText(kHideCursor);
  }

  TKeyboard& Keyboard() { return FKeyboard; }

private:
  // Asks what the pty and the environment leave open, in two rounds, until
  // the device attributes come back or kProbeMs pass in all. Replies come
  // in with the keys.
  void Probe() {
    TTermKnown Known;
    Known.AskColor = false;  // the user chose
    if (FOptions.Colors == TColorsOption::Auto) Known = KnownFromEnvironment(std::getenv("COLORTERM"), std::getenv("TERM"));
    winsize Size;
    if (QuerySize(Saved.OutFd, Size)) {
      Known.Columns = Size.ws_col;
      Known.Rows = Size.ws_row;
      if (Size.ws_xpixel > 0 && Size.ws_ypixel > 0) {
        Known.CellWidth = Size.ws_xpixel / Size.ws_col;
        Known.CellHeight = Size.ws_ypixel / Size.ws_row;
      }
    }
    FFacts = FactsFrom(Known);
    if (Saved.InFd < 0) return;  // the answers could not be read

    bool Done = false;
    FKeyboard.Scanner().SetReplySink([&](const TTermReply& Reply) { Done |= TakeReply(FFacts, Reply); });
    TClock& Clock = SystemClock();
    const std::uint32_t Start = Clock.Milliseconds();
    auto Round = [&](const std::string& Queries) {
      Done = false;
      WriteChecked(Queries.data(), Queries.size());
      for (std::uint32_t Waited = Clock.Milliseconds() - Start; !Done && Waited < static_cast<std::uint32_t>(kProbeMs);
           Waited = Clock.Milliseconds() - Start)
        FKeyboard.ReadWithin(kProbeMs - static_cast<int>(Waited));
      return Done;
    };
    if (Round(FirstQueries(Known))) {
      const std::string Second = SecondQueries(Known, FFacts);
      if (!Second.empty()) Round(Second);
    }
    FKeyboard.Scanner().SetReplySink(nullptr);  // late answers are only swallowed
    SettleCellSize(FFacts);
  }

  // A terminal smaller than the picture is asked for its size, and for the
  // old one again on the way out.
  void AskForWindow() {
    winsize Size;
    int Columns = FFacts.Columns, Rows = FFacts.Rows;
    if (QuerySize(Saved.OutFd, Size)) {
      Columns = Size.ws_col;
      Rows = Size.ws_row;
    }
    const int WantColumns = WantedColumns(FOptions.Cells, FFacts);
    if (Columns <= 0 || Rows <= 0 || (Columns >= WantColumns && Rows >= kConsoleHeight)) return;
    SetWindowText(Saved.RestoreWindow, Rows, Columns);
    SetWindowText(Saved.AskWindow, kConsoleHeight, WantColumns);
    WriteWindow(Saved.AskWindow);
  }

  // Centred at the terminal's size; cells doubled where that makes them square.
  void Place() {
    winsize Size;
    int Columns = kConsoleWidth, Rows = kConsoleHeight;
    if (QuerySize(Saved.OutFd, Size)) {
      Columns = Size.ws_col;
      Rows = Size.ws_row;
      if (Size.ws_xpixel > 0 && Size.ws_ypixel > 0) {
        FFacts.CellWidth = Size.ws_xpixel / Size.ws_col;
        FFacts.CellHeight = Size.ws_ypixel / Size.ws_row;
      }
    }
    FEncoder->Resize(Columns, Rows, CellWidthFor(FOptions.Cells, FFacts, Columns));
  }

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
  TTermOptions FOptions;
  TTermFacts FFacts;
  TKeyboard FKeyboard;
  std::unique_ptr<TTermEncoder> FEncoder;
};

}  // namespace

std::unique_ptr<TConsoleDevice> OpenTerminalDevice(const TTermOptions& Options) {
  // The saved settings and the signal handlers exist once.
  if (DeviceOpen.exchange(true)) return nullptr;
  int OutFd = STDOUT_FILENO;
  bool OwnsOut = false;
  if (!isatty(OutFd)) {
    OutFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (OutFd < 0) {
      DeviceOpen = false;
      return nullptr;
    }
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
  return std::make_unique<TTerminalDevice>(OutFd, InFd, OwnsOut, OwnsIn, Options);
}

bool TerminalQuitRequested() { return QuitRequested; }

bool EscapePressed() {
  TTerminalDevice* Device = Current;
  const bool Pressed = Device && Device->Keyboard().EscapePressed();
  return TerminalQuitRequested() || Pressed;
}
