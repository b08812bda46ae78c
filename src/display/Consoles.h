// The console host: an 80 x 50 buffer of cells (platform/ConsoleCells.h) that
// the frame fills, shown in the terminal once per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ConsoleCells.h"
#include "platform/ConsoleDevice.h"

using TConsoleDeviceOpener = std::function<std::unique_ptr<TConsoleDevice>()>;

class TConsole {
public:
  TConsole();
  ~TConsole();
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // Where Acquire finds its screen: the terminal unless a test puts its own.
  void SetDeviceOpener(TConsoleDeviceOpener Opener) { FOpener = std::move(Opener); }

  [[nodiscard]] bool Acquire();
  // Gives the terminal back (main screen, cursor, keyboard) so that plain
  // text can follow; Flush then shows nothing until the next Acquire.
  void Release();
  void Clear();
  bool Flush();
  void SetTitle(const std::string& Text);
  // No range check: callers pass 0 <= X < 80 and 0 <= Y < 50.
  void SetCell(int X, int Y, std::uint8_t Char, std::uint8_t Attr) {
    TCharInfo& Cell = FCells[Y * kConsoleWidth + X];
    Cell = TCharInfo{static_cast<std::uint16_t>((Cell.Char & 0xFF00) | Char), Attr};
  }
  TCharInfo* Cells() { return FCells.get(); }
  const TCharInfo* Cells() const { return FCells.get(); }
  void HideCursor();
  void ShowCursor();
  const std::string& Title() const { return FTitle; }

private:
  std::unique_ptr<TCharInfo[]> FCells;
  std::string FTitle;
  TConsoleDeviceOpener FOpener;
  std::unique_ptr<TConsoleDevice> FDevice;
};

// Set by the owner of the globals (shell/Globals.h) while it lives.
extern TConsole* Console;
