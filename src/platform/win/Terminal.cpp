#include "platform/Terminal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/ConsoleCells.h"
#include "platform/ConsoleDevice.h"
#include "platform/Cp437.h"
#include "platform/win/WinText.h"

// The Windows console: the show's 80 x 50 cells written with one
// WriteConsoleOutputW a frame, glyphs as the Unicode of code page 437, the
// 16 attribute colours as they are. Everything changed (buffer and window
// size, cursor, title, input mode) is put back however the show ends.
namespace {

constexpr SHORT kWidth = kConsoleWidth;
constexpr SHORT kHeight = kConsoleHeight;
constexpr DWORD kCursorSize = 2;
constexpr DWORD kInputRecords = 32;
constexpr int kMaxInputReads = 16;
constexpr SHORT kAsyncDown = static_cast<SHORT>(0x8000);
constexpr SHORT kAsyncPressed = 0x0001;
// Processed input: Ctrl-C and Ctrl-Break reach the control handler. No quick
// edit: a click in the window would otherwise stop the output.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr std::size_t kTitleRoom = 1024;

std::atomic<bool> QuitRequested{false};
std::atomic<bool> DeviceOpen{false};

// What the console was like before the show, for every way out: plain, so
// that the crash filter may read it.
struct TSavedConsole {
  HANDLE Output = INVALID_HANDLE_VALUE;
  HANDLE Input = INVALID_HANDLE_VALUE;
  bool HaveInfo = false, HaveCursor = false, HaveInputMode = false, HaveTitle = false;
  CONSOLE_SCREEN_BUFFER_INFO Info{};
  CONSOLE_CURSOR_INFO Cursor{};
  DWORD InputMode = 0;
  wchar_t Title[kTitleRoom]{};
};
TSavedConsole Saved;
LPTOP_LEVEL_EXCEPTION_FILTER OldFilter = nullptr;

bool IsConsole(HANDLE Handle) {
  DWORD Mode = 0;
  return Handle != INVALID_HANDLE_VALUE && Handle != nullptr && GetConsoleMode(Handle, &Mode);
}

// The window may never be larger than the buffer: it shrinks first, then the
// buffer takes its size, then the window its place.
void Resize(HANDLE Output, COORD Size, SMALL_RECT Window) {
  CONSOLE_SCREEN_BUFFER_INFO Now{};
  if (GetConsoleScreenBufferInfo(Output, &Now)) {
    SMALL_RECT Small = Now.srWindow;
    Small.Right = static_cast<SHORT>(std::min<int>(Small.Right, Small.Left + Window.Right - Window.Left));
    Small.Bottom = static_cast<SHORT>(std::min<int>(Small.Bottom, Small.Top + Window.Bottom - Window.Top));
    SetConsoleWindowInfo(Output, TRUE, &Small);
  }
  SetConsoleScreenBufferSize(Output, Size);
  SetConsoleWindowInfo(Output, TRUE, &Window);
}

void Restore() {
  if (Saved.HaveInfo) {
    Resize(Saved.Output, Saved.Info.dwSize, Saved.Info.srWindow);
    SetConsoleTextAttribute(Saved.Output, Saved.Info.wAttributes);
    SetConsoleCursorPosition(Saved.Output, Saved.Info.dwCursorPosition);
  }
  if (Saved.HaveCursor) SetConsoleCursorInfo(Saved.Output, &Saved.Cursor);
  if (Saved.HaveTitle) SetConsoleTitleW(Saved.Title);
  if (Saved.HaveInputMode) SetConsoleMode(Saved.Input, Saved.InputMode);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* Exception) {
  Restore();
  return OldFilter ? OldFilter(Exception) : EXCEPTION_CONTINUE_SEARCH;
}

// Ctrl-C and Ctrl-Break end the show as Escape does. Closing the window,
// logging off or shutting down end the process once this returns, so it
// does not: the show ends on its own and the process with it (Windows ends
// it after its own timeout otherwise).
BOOL WINAPI OnControl(DWORD Event) {
  QuitRequested = true;
  if (Event == CTRL_C_EVENT || Event == CTRL_BREAK_EVENT) return TRUE;
  Sleep(INFINITE);
  return TRUE;
}

class TWinConsole;
std::atomic<TWinConsole*> Current{nullptr};  // the open device; the keys are read through it

class TWinConsole final : public TConsoleDevice {
public:
  TWinConsole(HANDLE Output, HANDLE Input, bool OwnsOutput, bool OwnsInput)
      : FOwnsOutput(OwnsOutput), FOwnsInput(OwnsInput), FWindow(GetConsoleWindow()) {
    Saved = TSavedConsole{};
    Saved.Output = Output;
    Saved.Input = Input;
    Saved.HaveInfo = GetConsoleScreenBufferInfo(Output, &Saved.Info);
    Saved.HaveCursor = GetConsoleCursorInfo(Output, &Saved.Cursor);
    Saved.HaveInputMode = GetConsoleMode(Input, &Saved.InputMode);
    Saved.HaveTitle = GetConsoleTitleW(Saved.Title, kTitleRoom) > 0;
    QuitRequested = false;
    SetConsoleCtrlHandler(OnControl, TRUE);
    OldFilter = SetUnhandledExceptionFilter(OnCrash);
    // Results ignored: the console is used as it ends up.
    Resize(Output, COORD{kWidth, kHeight}, SMALL_RECT{0, 0, kWidth - 1, kHeight - 1});
    SetConsoleMode(Input, kInputMode);
    FlushConsoleInputBuffer(Input);  // keys pressed before the show are not its
  }

  ~TWinConsole() override {
    Current = nullptr;
    Restore();
    SetUnhandledExceptionFilter(OldFilter);
    SetConsoleCtrlHandler(OnControl, FALSE);
    if (FOwnsOutput) CloseHandle(Saved.Output);
    if (FOwnsInput) CloseHandle(Saved.Input);
    Saved = TSavedConsole{};
    DeviceOpen = false;
  }
  TWinConsole(const TWinConsole&) = delete;
  TWinConsole& operator=(const TWinConsole&) = delete;

  bool Present(const TCharInfo* Cells) override {
    for (int I = 0; I < kConsoleCells; ++I) {
      FCells[I].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(static_cast<std::uint8_t>(Cells[I].Char)));
      FCells[I].Attributes = Cells[I].Attributes;
    }
    SMALL_RECT Region{0, 0, kWidth - 1, kHeight - 1};
    return WriteConsoleOutputW(Saved.Output, FCells, COORD{kWidth, kHeight}, COORD{0, 0}, &Region);
  }

  void SetTitle(const std::string& Text) override { SetConsoleTitleW(WideFromUtf8(Text).c_str()); }

  void SetCursorVisible(bool Visible) override {
    const CONSOLE_CURSOR_INFO Cursor{kCursorSize, Visible ? TRUE : FALSE};
    SetConsoleCursorInfo(Saved.Output, &Cursor);
  }

  // Escape in the console's input events since the last call, or held down
  // or pressed in the console's window.
  bool EscapeSeen() {
    bool Seen = false;
    // Wine sees no event through GetNumberOfConsoleInputEvents until the
    // input handle has been waited on; on Windows the wait changes nothing.
    for (int Reads = 0; Reads < kMaxInputReads && WaitForSingleObject(Saved.Input, 0) == WAIT_OBJECT_0; ++Reads) {
      DWORD Waiting = 0;
      INPUT_RECORD Records[kInputRecords];
      DWORD Read = 0;
      if (!GetNumberOfConsoleInputEvents(Saved.Input, &Waiting) || Waiting == 0 ||
          !ReadConsoleInputW(Saved.Input, Records, kInputRecords, &Read))
        break;
      // By virtual key alone: wine gives Escape with character 0.
      for (DWORD I = 0; I < Read; ++I)
        if (Records[I].EventType == KEY_EVENT && Records[I].Event.KeyEvent.bKeyDown &&
            Records[I].Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE)
          Seen = true;
    }
    // The key state is the whole desktop's: it counts only while the
    // console's window is in front. Under wine it never sees Escape (the
    // console is a terminal there); the events above do.
    if (FWindow && GetForegroundWindow() == FWindow && (GetAsyncKeyState(VK_ESCAPE) & (kAsyncDown | kAsyncPressed)))
      Seen = true;
    return Seen;
  }

private:
  bool FOwnsOutput, FOwnsInput;
  HWND FWindow;
  CHAR_INFO FCells[kConsoleCells]{};
};

// The standard handle when it is a console; otherwise the console of this
// process, allocated when it has none.
HANDLE ConsoleHandle(DWORD Standard, const wchar_t* Name, bool& Owned) {
  Owned = false;
  HANDLE Handle = GetStdHandle(Standard);
  if (IsConsole(Handle)) return Handle;
  AllocConsole();  // fails, harmlessly, when there is one
  Handle = CreateFileW(Name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
  Owned = Handle != INVALID_HANDLE_VALUE;
  return Handle;
}

}  // namespace

// Terminal options choose among a terminal's encodings: the console has one.
std::unique_ptr<TConsoleDevice> OpenTerminalDevice(const TTermOptions&) {
  if (DeviceOpen.exchange(true)) return nullptr;
  bool OwnsOutput = false, OwnsInput = false;
  // Without a terminal wine's AllocConsole fails (access denied): no console.
  HANDLE Output = ConsoleHandle(STD_OUTPUT_HANDLE, L"CONOUT$", OwnsOutput);
  HANDLE Input = IsConsole(Output) ? ConsoleHandle(STD_INPUT_HANDLE, L"CONIN$", OwnsInput) : INVALID_HANDLE_VALUE;
  // A console without a window (a detached one) counts as none.
  if (!IsConsole(Output) || !IsConsole(Input) || !GetConsoleWindow()) {
    if (OwnsOutput) CloseHandle(Output);
    if (OwnsInput) CloseHandle(Input);
    DeviceOpen = false;
    return nullptr;
  }
  auto Device = std::make_unique<TWinConsole>(Output, Input, OwnsOutput, OwnsInput);
  Current = Device.get();
  return Device;
}

bool TerminalQuitRequested() { return QuitRequested; }

bool EscapePressed() {
  TWinConsole* Device = Current;
  const bool Pressed = Device && Device->EscapeSeen();
  return TerminalQuitRequested() || Pressed;
}
