#include "platform/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/ConsoleDevice.h"
#include "platform/Keyboard.h"
#include "platform/TermEncoder.h"
#include "platform/TermProbe.h"
#include "platform/TermSequences.h"

namespace {

using namespace termseq;

// The answers to the start-up queries take a few milliseconds where they come.
constexpr int kProbeMs = 150;
constexpr std::size_t kWindowTextBytes = sizeof "\x1b[8;65535;65535t";
// Sixteen OSC 4 entries, as set or as read back (at most "rgb:ffff/ffff/ffff").
constexpr std::size_t kPaletteTextBytes = 16 * sizeof "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\";
// Shown on the Windows console, where the key does it; no terminal does.
constexpr std::string_view kFullscreenHint = " - alt+enter for fullscreen";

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
// Room for the largest frame, so a cut frame's rest is kept without allocating.
constexpr std::size_t kPendingCapacity = 1 << 18;

// A sequence the signal handlers send, complete once Length is set.
template <std::size_t N>
struct TSavedText {
  char Text[N]{};
  volatile sig_atomic_t Length = 0;
  void Set(std::string_view From) {
    Length = 0;
    if (From.size() >= N) return;
    From.copy(Text, From.size());
    Length = static_cast<sig_atomic_t>(From.size());
  }
};
using TWindowText = TSavedText<kWindowTextBytes>;
using TPaletteText = TSavedText<kPaletteTextBytes>;

// Shared with the signal handlers, so plain and set before they are installed.
// The open device owns it: set when it opens, cleared when it closes.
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
  volatile sig_atomic_t SyncUsed = 0;
  volatile sig_atomic_t TitlePushed = 0;  // only where the terminal keeps a title stack
  // Device attributes asked and not answered yet: the start-up answers are
  // still on their way.
  volatile sig_atomic_t AnswersOwed = 0;
  TWindowText AskWindow;      // the picture's size, when the program asked for it
  TWindowText RestoreWindow;  // the size found at start, asked for again on the way out
  TPaletteText SetPalette;    // the console's colours, in palette mode
  TPaletteText RestorePalette;
};
TSavedTerminal Saved;
// Atomics, not sig_atomic_t: any thread (the audio library's too) may take
// the signal while the main thread reads them.
std::atomic<bool> QuitRequested{false};
std::atomic<bool> Resized{false};
std::atomic<bool> Redraw{false};  // the screen was handed back and taken again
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

TWriteEnd WriteText(std::string_view Text) { return WriteWithin(Text.data(), Text.size(), kLeaveWaitMs); }

template <std::size_t N>
TWriteEnd WriteText(const char (&Text)[N]) {
  return WriteText(std::string_view(Text, N - 1));
}

template <std::size_t N>
TWriteEnd WriteText(const TSavedText<N>& Text) {
  if (Text.Length <= 0) return TWriteEnd::Done;
  return WriteText(std::string_view(Text.Text, static_cast<std::size_t>(Text.Length)));
}

// Each step only once the one before got out whole.
TWriteEnd WriteLeave() {
  TWriteEnd End = TWriteEnd::Done;
  auto Then = [&End](auto&& Text) {
    if (End == TWriteEnd::Done) End = WriteText(Text);
  };
  // A frame cut short left its sequence and its synchronized update open;
  // an update closed by its frame must not be closed again (kitty logs it).
  if (Saved.FrameCut) {
    Then(kCancel);
    if (Saved.SyncUsed) Then(kSyncEnd);
  }
  Then(Saved.RestorePalette);
  Then(View(kLeave));
  if (Saved.TitlePushed) Then(kTitlePop);
  Then(Saved.RestoreWindow);
  return End;
}

// Async-signal-safe; bounded however little the terminal takes. A terminal
// that stopped reading (a stalled link) still holds frames it never showed:
// they are dropped, so the screen is given back whole when it reads again.
TWriteEnd LeaveScreen() {
  TWriteEnd End = WriteLeave();
  if (End == TWriteEnd::Stalled) {
    tcflush(Saved.OutFd, TCOFLUSH);
    Saved.FrameCut = 1;
    End = WriteLeave();
  }
  Saved.FrameCut = 0;
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.Modes);
  return End;
}

void EnterScreen() {
  if (Saved.HaveModes) tcsetattr(Saved.InFd, TCSANOW, &Saved.RawModes);
  WriteText(View(kEnter));
  if (Saved.TitlePushed) WriteText(kTitlePush);
  WriteText(Saved.SetPalette);
  WriteText(Saved.AskWindow);
  if (!Saved.CursorHidden) WriteText(kShowCursor);
}

// Answers still owed when the terminal is handed back would be echoed onto
// its screen or typed into the shell: wait for them (as long as the probe
// would), then drop what came. Async-signal-safe.
void DropOwedAnswers() {
  if (!Saved.AnswersOwed || Saved.InFd < 0) return;
  const std::int64_t Deadline = NowMs() + kProbeMs;
  char Buffer[256];
  for (std::int64_t Left = kProbeMs; Left > 0; Left = Deadline - NowMs()) {
    pollfd Poll{Saved.InFd, POLLIN, 0};
    if (poll(&Poll, 1, static_cast<int>(Left)) <= 0) continue;
    const ssize_t N = read(Saved.InFd, Buffer, sizeof Buffer);
    // The device attributes end the answers.
    if (N > 0 && Buffer[N - 1] == 'c') break;
  }
  tcflush(Saved.InFd, TCIFLUSH);
  Saved.AnswersOwed = 0;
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
  DropOwedAnswers();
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
    Saved.WriteFd = OpenOwnDescription(OutFd);
    FPending.reserve(kPendingCapacity);
    if (InFd >= 0 && tcgetattr(InFd, &Saved.Modes) == 0) {
      Saved.HaveModes = true;
      Saved.RawModes = RawFrom(Saved.Modes);
    }
    QuitRequested = false;
    Resized = true;
    Redraw = false;
    Saved.CursorHidden = 1;
    InstallHandlers();
    EnterScreen();
    Probe();
    // tmux keeps a title stack for each pane.
    const char* Tmux = std::getenv("TMUX");
    if (KnowsTitleStack(FFacts) || (Tmux && *Tmux)) {
      Saved.TitlePushed = 1;
      NoteGone(WriteText(kTitlePush));
    }
    if (KnowsWindowRequest(FFacts, std::getenv("TERM"))) AskForWindow();
    if (UsePalette(FOptions.Colors, FFacts)) {
      Saved.RestorePalette.Set(PaletteRestoring(FFacts));
      Saved.SetPalette.Set(PaletteSetting());
      NoteGone(WriteText(Saved.SetPalette));
    }
    FEncoder =
        std::make_unique<TTermEncoder>(ChooseColorMode(FOptions.Colors, FFacts), FFacts.SyncUpdate, FFacts.Repeat);
    Saved.SyncUsed = FFacts.SyncUpdate ? 1 : 0;
    Current = this;
  }

  ~TTerminalDevice() override {
    Current = nullptr;
    const bool Taken = LeaveScreen() == TWriteEnd::Done;
    RemoveHandlers();
    // A terminal that takes nothing would block what standard output writes
    // next (the closing banner) forever: let those writes fail instead.
    if (!Taken && Saved.OutFd == STDOUT_FILENO && Saved.WriteFd != Saved.OutFd) dup2(Saved.WriteFd, STDOUT_FILENO);
    if (Saved.WriteFd != Saved.OutFd) close(Saved.WriteFd);
    if (FOwnsOut) close(Saved.OutFd);
    if (FOwnsIn && Saved.InFd != Saved.OutFd) close(Saved.InFd);
    Saved = TSavedTerminal{};
    DeviceOpen = false;
  }

  bool Present(const TCharInfo* Cells) override {
    if (Resized.exchange(false)) Place();
    if (Redraw.exchange(false)) {
      FEncoder->Invalidate();
      CancelCutFrame();
    }
    // The terminal shows nothing new until the cut frame's rest is in: this
    // frame is dropped, the encoder still knowing what the screen will show.
    if (!FPending.empty()) return Send(std::string_view(FPending)) != TWriteEnd::Gone;
    return Send(FEncoder->Encode(Cells)) != TWriteEnd::Gone;
  }

  // Where the title cannot be given back, it is left as found.
  void SetTitle(const std::string& Text) override {
    if (!Saved.TitlePushed) return;
    std::string_view Shown = Text;
    if (Shown.ends_with(kFullscreenHint)) Shown.remove_suffix(kFullscreenHint.size());
    const std::string Title = TitleSequence(std::string(Shown));
    NoteGone(WriteWithin(Title.data(), Title.size(), kLeaveWaitMs));
  }

  void SetCursorVisible(bool Visible) override {
    Saved.CursorHidden = Visible ? 0 : 1;
    NoteGone(Visible ? WriteText(kShowCursor) : WriteText(kHideCursor));
  }

  TKeyboard& Keyboard() { return FKeyboard; }

private:
  // Asks what the pty and the environment leave open, in two rounds, until
  // the device attributes come back or kProbeMs pass in all. Replies come
  // in with the keys.
  void Probe() {
    TTermKnown Known;
    Known.AskColor = false;  // the user chose
    Known.AskPalette = FOptions.Colors == TColorsOption::Palette;
    if (FOptions.Colors == TColorsOption::Auto) {
      Known = KnownFromEnvironment(std::getenv("COLORTERM"), std::getenv("TERM"));
      Known.AskPalette = !UnderMultiplexer(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"));
    }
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
    FKeyboard.Scanner().SetReplySink([&](const TTermReply& Reply) {
      const bool Last = TakeReply(FFacts, Reply);
      if (Last) Saved.AnswersOwed = Saved.AnswersOwed - 1;
      Done |= Last;
    });
    TClock& Clock = SystemClock();
    const std::uint32_t Start = Clock.Milliseconds();
    auto Round = [&](const std::string& Queries) {
      Done = false;
      Saved.AnswersOwed = Saved.AnswersOwed + 1;
      if (NoteGone(WriteWithin(Queries.data(), Queries.size(), kProbeMs)) != TWriteEnd::Done) return false;
      for (std::uint32_t Waited = Clock.Milliseconds() - Start; !Done && Waited < static_cast<std::uint32_t>(kProbeMs);
           Waited = Clock.Milliseconds() - Start)
        FKeyboard.ReadWithin(kProbeMs - static_cast<int>(Waited));
      return Done;
    };
    if (Round(FirstQueries(Known))) {
      const std::string Second = SecondQueries(Known, FFacts);
      if (!Second.empty()) Round(Second);
    }
    // Late answers are only swallowed, but an ESC waits longer until they are in.
    TKeyScanner& Scanner = FKeyboard.Scanner();
    Scanner.SetAnswerOwed(Saved.AnswersOwed > 0);
    Scanner.SetReplySink([&Scanner](const TTermReply& Reply) {
      TTermFacts Late;
      if (Saved.AnswersOwed > 0 && TakeReply(Late, Reply)) Saved.AnswersOwed = Saved.AnswersOwed - 1;
      Scanner.SetAnswerOwed(Saved.AnswersOwed > 0);
    });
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
    // A side already big enough is left as it is.
    SetWindowText(Saved.AskWindow, std::max(Rows, kConsoleHeight), std::max(Columns, WantColumns));
    NoteGone(WriteText(Saved.AskWindow));
  }

  // Centred at the terminal's size; cells doubled where that makes them
  // square. An unchanged size leaves the screen as it is.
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
    if (FEncoder->Resize(Columns, Rows, CellWidthFor(FOptions.Cells, FFacts, Columns))) CancelCutFrame();
  }

  // A descriptor of the terminal of our own to make non-blocking; the shared
  // one (blocking) when the terminal cannot be opened again.
  static int OpenOwnDescription(int Fd) {
    char Path[PATH_MAX];
    const int Own =
        ttyname_r(Fd, Path, sizeof Path) == 0 ? open(Path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK) : -1;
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
