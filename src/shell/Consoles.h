// The console host: an 80 x 50 buffer of cells that the frame fills, shown in
// the terminal once per frame. A cell has the CHAR_INFO layout: a 16-bit glyph
// field (low byte: a code-page-437 glyph), then a 16-bit attribute (bits 0-3
// foreground, 4-7 background; colour bits 1 blue, 2 green, 4 red, 8 bright).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

constexpr int kConsoleWidth = 80;
constexpr int kConsoleHeight = 50;
constexpr int kConsoleCells = kConsoleWidth * kConsoleHeight;

struct TCharInfo {
  std::uint16_t Char;
  std::uint16_t Attributes;
};
static_assert(sizeof(TCharInfo) == 4);

class TTerminal;

class TConsole {
public:
  TConsole();
  ~TConsole();
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  [[nodiscard]] bool Acquire();
  void Clear();
  bool Flush();
  void SetTitle(const std::string& Text);
  // No range check: callers pass 0 <= X < 80 and 0 <= Y < 50.
  void SetCell(int X, int Y, std::uint8_t Char, std::uint8_t Attr) {
    FCells[Y * kConsoleWidth + X] = TCharInfo{static_cast<std::uint16_t>((FCells[Y * kConsoleWidth + X].Char & 0xFF00) | Char), Attr};
  }
  TCharInfo* Cells() { return FCells.get(); }
  const TCharInfo* Cells() const { return FCells.get(); }
  void HideCursor();
  void ShowCursor();
  const std::string& Title() const { return FTitle; }

private:
  std::unique_ptr<TCharInfo[]> FCells;
  std::string FTitle;
  std::unique_ptr<TTerminal> FTerminal;
};
