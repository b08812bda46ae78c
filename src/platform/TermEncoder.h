// Turns console cell frames into terminal output: keeps the last frame sent
// and encodes only the cells that changed, clipped to the terminal's size, in
// one synchronized update. Pure: bytes in memory, no terminal needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "shell/Consoles.h"

enum class TColorMode { Ansi16, TrueColor };

class TTermEncoder {
public:
  explicit TTermEncoder(TColorMode Mode);

  // The terminal's size; the next frame is a full redraw.
  void Resize(int Columns, int Rows);
  // The screen may no longer show what was sent; the next frame redraws all.
  void Invalidate() { FFull = true; }

  // The bytes that bring the screen from the last frame to Cells, valid until
  // the next call; empty when nothing visible changed.
  std::string_view Encode(const TCharInfo* Cells);

  // Capacity for the costliest frame: a move, both colours and a glyph per cell.
  static constexpr std::size_t kMaxFrameBytes = kConsoleCells * 48 + 64;

private:
  struct TCode {
    std::uint8_t Length;
    char Text[23];
  };
  struct TGlyph {
    std::uint8_t Length;
    char Text[4];
  };

  char* MoveTo(char* Out, int X, int Y, int CursorX) const;
  char* SetColors(char* Out, int Fore, int Back);

  TCode FFore[16];
  TCode FBack[16];
  TGlyph FGlyphs[256];
  int FColumns = kConsoleWidth;
  int FRows = kConsoleHeight;
  bool FFull = true;
  int FCurFore = -1;  // -1: not known on the terminal
  int FCurBack = -1;
  std::unique_ptr<std::uint16_t[]> FSent;  // glyph | attribute << 8, per cell
  std::unique_ptr<char[]> FOut;
};

// The colour mode the environment asks for (COLORTERM truecolor or 24bit).
TColorMode ColorModeFromEnvironment(const char* ColorTerm);
