// Turns console cell frames into terminal output: keeps the last frame sent
// and encodes only the cells that changed, centred in the terminal and clipped
// to it, each cell one or two terminal cells wide, in one synchronized update
// where the terminal knows it. Along each row it picks, among glyphs that look
// the same (a shade or half block with its colours swapped, a blank or a full
// block in one colour), the forms that need the fewest bytes of colour codes.
// Pure: bytes in memory, no terminal needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ConsoleCells.h"

enum class TColorMode { Ansi16, TrueColor };

class TTermEncoder {
public:
  // Repeat: the terminal knows REP (repeat the last character).
  explicit TTermEncoder(TColorMode Mode, bool SyncUpdate = true, bool Repeat = false);

  // The terminal's size and how many of its cells show one of ours; a change
  // makes the next frame a full redraw, and true is returned.
  bool Resize(int Columns, int Rows, int CellWidth = 1);
  // The screen may no longer show what was sent; the next frame redraws all.
  void Invalidate() { FFull = true; }

  // The bytes that bring the screen from the last frame to Cells, valid until
  // the next call; empty when nothing visible changed.
  std::string_view Encode(const TCharInfo* Cells);

  static constexpr int kMaxCellWidth = 2;
  // Capacity for the costliest frame: a move, both colours and a glyph per
  // terminal cell, and the full redraw's reset.
  static constexpr std::size_t kMaxFrameBytes = kConsoleCells * kMaxCellWidth * 50 + 128;

private:
  // Copied whole and cut to Length: one fixed-size copy per code.
  static constexpr std::size_t kCodeBytes = 39;
  struct TCode {
    std::uint8_t Length;
    char Text[kCodeBytes];
  };
  // The characters of one of our cells: a glyph (texts 0 to 255), or a
  // glyph's two terminal cells when doubled (kDoubled + glyph).
  struct TText {
    std::uint8_t Length;
    std::uint8_t Columns;
    std::int16_t Same;  // the glyph when it is all one glyph (a run goes on), else -1
    std::int16_t Last;  // the glyph of the last character, which REP repeats
    char Text[8];
  };
  static constexpr int kDoubled = 256;
  // One way to draw a cell: a text and the colours it needs, -1 where that
  // colour does not show.
  struct TForm {
    std::uint16_t Text;
    std::int8_t Fore, Back;
  };
  struct TStep {
    std::int16_t X;  // terminal column
    std::uint8_t Forms;
    TForm Form[2];
  };
  // A colour state reached along the row, with the bytes it took.
  struct TNode {
    std::int8_t Fore, Back;
    std::uint8_t Form;
    std::uint8_t Prev;
    int Cost;
  };
  static constexpr int kMaxNodes = 8;
  static constexpr int kMaxSteps = kConsoleWidth * kMaxCellWidth;

  template <int W>
  void RowSteps(const TCharInfo* Row, std::uint32_t* Sent, std::uint16_t* Looks, bool Full, int FirstX, int LastX);
  template <int W>
  void AddCells(TStep* Steps, int& Count, const TCharInfo* Row, int From, int To) const;
  static void MakeStep(TStep& Step, int X, int Texts, std::uint8_t Glyph, int Fore, int Back);
  int Advance(const TStep& Step, int Level);
  // What the terminal holds while a row is written: the colours, the
  // column of the cursor (-1: not known) and copies of the last glyph owed.
  struct TPen {
    int Fore, Back;
    int CursorX;
    int RunGlyph, Run;
  };
  struct TWritten {
    char* Out;
    TPen Pen;
  };
  TWritten WritePath(char* Out, TPen Pen, int Open, int Last, int At, int Y);
  char* Emit(char* Out, TPen& Pen, const TStep& Step, const TForm& Form, int Y) const;
  char* WriteRow(char* Out, int Y);
  char* MoveTo(char* Out, int X, int Y, int CursorX) const;
  char* SetColors(char* Out, TPen& Pen, int Fore, int Back) const;
  char* PutRun(char* Out, int Glyph, int Count, int End) const;
  char* FullReset(char* Out);
  int SgrCost(int Fore, int Back, const TForm& To) const;

  TCode FFore[16];   // complete SGR sequences: foreground alone,
  TCode FBack[16];   // background alone,
  TCode FBoth[256];  // both, by attribute
  TText FText[kDoubled * 2];
  // By glyph: the glyphs of its two terminal cells when shown doubled.
  std::uint8_t FHalves[256][kMaxCellWidth];
  static_assert(kCodeBytes >= sizeof "\x1b[38;2;255;255;255;48;2;255;255;255m");
  bool FSync;
  bool FRepeat;
  int FMaxSgr = 0;  // the costliest colour change: any state is this far from the cheapest
  int FColumns = kConsoleWidth;
  int FRows = kConsoleHeight;
  int FCellWidth = 1;
  int FLeft = 0, FTop = 0;  // where our cell (0, 0) lands, negative when clipped
  bool FFull = true;
  int FCurFore = -1;  // -1: not known on the terminal
  int FCurBack = -1;
  std::unique_ptr<std::uint32_t[]> FSent;   // the cells as sent, unused bytes zero
  std::unique_ptr<std::uint16_t[]> FShown;  // and how they look
  std::unique_ptr<char[]> FOut;
  std::unique_ptr<TStep[]> FSteps;  // the terminal cells of the row being written
  int FStepCount = 0;
  std::unique_ptr<TNode[]> FNodes;  // kMaxNodes a step
  int FNodeCount[kMaxSteps + 1];
  std::uint8_t FChosen[kMaxSteps];
};

// The sequence that sets the terminal's title to Text, without the control
// bytes that would end it early and run as commands.
std::string TitleSequence(const std::string& Text);

// The colour mode the environment asks for (COLORTERM truecolor or 24bit).
TColorMode ColorModeFromEnvironment(const char* ColorTerm);
