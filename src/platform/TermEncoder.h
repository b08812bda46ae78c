// Turns console cell frames into terminal output: keeps the last frame sent
// and encodes only the cells that changed, clipped to the terminal's size, in
// one synchronized update. Pure: bytes in memory, no terminal needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ConsoleCells.h"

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
  // Copied whole and cut to Length: one fixed-size copy per code.
  static constexpr std::size_t kCodeBytes = 39;
  struct TCode {
    std::uint8_t Length;
    char Text[kCodeBytes];
  };
  struct TGlyph {
    std::uint8_t Length;
    char Text[4];
  };

  char* MoveTo(char* Out, int X, int Y, int CursorX) const;
  char* SetColors(char* Out, std::uint8_t Attr);

  TCode FFore[16];   // complete SGR sequences: foreground alone,
  TCode FBack[16];   // background alone,
  TCode FBoth[256];  // both, by attribute
  TGlyph FGlyphs[256];
  static_assert(kCodeBytes >= sizeof "\x1b[38;2;255;255;255;48;2;255;255;255m");
  int FColumns = kConsoleWidth;
  int FRows = kConsoleHeight;
  bool FFull = true;
  int FCurFore = -1;  // -1: not known on the terminal
  int FCurBack = -1;
  std::unique_ptr<std::uint32_t[]> FSent;  // the cells as sent, unused bytes zero
  std::unique_ptr<char[]> FOut;
};

// The colour mode the environment asks for (COLORTERM truecolor or 24bit).
TColorMode ColorModeFromEnvironment(const char* ColorTerm);
