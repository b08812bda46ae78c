// Turns console cell frames into terminal output: keeps the last frame sent
// and encodes only the cells that changed, centred in the terminal and clipped
// to it, each cell one or two terminal cells wide, in one synchronized update
// where the terminal knows it. Pure: bytes in memory, no terminal needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ConsoleCells.h"

enum class TColorMode { Ansi16, TrueColor };

class TTermEncoder {
public:
  explicit TTermEncoder(TColorMode Mode, bool SyncUpdate = true);

  // The terminal's size and how many of its cells show one of ours; a change
  // makes the next frame a full redraw, and true is returned.
  bool Resize(int Columns, int Rows, int CellWidth = 1);
  // The screen may no longer show what was sent; the next frame redraws all.
  void Invalidate() { FFull = true; }

  // The bytes that bring the screen from the last frame to Cells, valid until
  // the next call; empty when nothing visible changed.
  std::string_view Encode(const TCharInfo* Cells);

  static constexpr int kMaxCellWidth = 2;
  // Capacity for the costliest frame: a move, both colours and the glyph
  // twice per cell, and the full redraw's reset.
  static constexpr std::size_t kMaxFrameBytes = kConsoleCells * 56 + 128;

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
  char* FullReset(char* Out);

  TCode FFore[16];   // complete SGR sequences: foreground alone,
  TCode FBack[16];   // background alone,
  TCode FBoth[256];  // both, by attribute
  // By glyph and terminal cell of the cell: one wide, then two wide.
  TGlyph FSingle[256][1];
  TGlyph FWide[256][kMaxCellWidth];
  static_assert(kCodeBytes >= sizeof "\x1b[38;2;255;255;255;48;2;255;255;255m");
  bool FSync;
  int FColumns = kConsoleWidth;
  int FRows = kConsoleHeight;
  int FCellWidth = 1;
  int FLeft = 0, FTop = 0;  // where our cell (0, 0) lands, negative when clipped
  bool FFull = true;
  int FCurFore = -1;  // -1: not known on the terminal
  int FCurBack = -1;
  std::unique_ptr<std::uint32_t[]> FSent;  // the cells as sent, unused bytes zero
  std::unique_ptr<char[]> FOut;
};

// The sequence that sets the terminal's title to Text, without the control
// bytes that would end it early and run as commands.
std::string TitleSequence(const std::string& Text);

// The colour mode the environment asks for (COLORTERM truecolor or 24bit).
TColorMode ColorModeFromEnvironment(const char* ColorTerm);
