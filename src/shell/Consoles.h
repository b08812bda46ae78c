// The console host: an 80 x 50 buffer of cells that the frame fills, shown in
// the terminal once per frame. A cell has the CHAR_INFO layout: a 16-bit glyph
// field (low byte: a code-page-437 glyph), then a 16-bit attribute (bits 0-3
// foreground, 4-7 background; colour bits 1 blue, 2 green, 4 red, 8 bright).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ConsoleDevice.h"

constexpr int kConsoleWidth = 80;
constexpr int kConsoleHeight = 50;
constexpr int kConsoleCells = kConsoleWidth * kConsoleHeight;

constexpr std::uint8_t kBlankGlyph = 0x20;
constexpr std::uint8_t kBlankAttr = 0x07;  // light grey on black
constexpr int kAttrBackShift = 4;
constexpr std::uint8_t kAttrColorMask = 0x0F;

struct TCharInfo {
  std::uint16_t Char;
  std::uint16_t Attributes;
};
static_assert(sizeof(TCharInfo) == 4);

struct TRgb {
  std::uint8_t R, G, B;
};

// The classic console palette, by attribute colour index.
constexpr std::array<TRgb, 16> kConsolePalette = {{
    {0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {0, 128, 128},
    {128, 0, 0}, {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
}};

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
