// What the show learns about its terminal at start-up, and what it makes of
// it: the cell shape, 24-bit colour and synchronized update. Each round of
// queries ends with a Primary Device Attributes request, which every terminal
// answers, so its reply marks the end of the answers. The second round's
// questions (DECRQSS, DECRQM) go only to terminals that claim VT220 or later
// conformance there: others log them as errors (st) or show them. The
// palette is asked of every terminal in the first round: OSC is a string
// that every terminal parses, answered or not.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/KeyScanner.h"
#include "platform/TermEncoder.h"
#include "platform/TermOptions.h"

// Known before asking: from the environment and the pty.
struct TTermKnown {
  int CellWidth = 0, CellHeight = 0;  // pixels, from the pty; 0 unknown
  int Columns = 0, Rows = 0;          // cells, from the pty; 0 unknown
  bool TrueColor = false;             // the environment or terminfo says so
  bool AskColor = true;               // a round trip may still tell
  bool AskPalette = true;             // no multiplexer answers for the terminal
  bool Repeat = false;                // terminfo's rep: REP repeats a character
};

struct TTermFacts {
  int CellWidth = 0, CellHeight = 0;  // pixels; 0 unknown
  int AreaWidth = 0, AreaHeight = 0;  // the text area in pixels; 0 unknown
  int Columns = 0, Rows = 0;          // the text area in cells; 0 unknown
  bool TrueColor = false;
  bool Repeat = false;      // REP repeats the last character
  bool SyncUpdate = false;  // the terminal knows mode 2026 (set or reset)
  int Level = 0;            // the device attributes' first parameter (62: VT220)
  bool Answered = false;    // the device attributes came back
  // The 16 palette entries as the terminal reported them (OSC 4), each
  // empty until its answer came.
  std::array<std::string, 16> Palette;
};

// All 16 palette entries came back: the terminal itself keeps a palette.
bool PaletteKnown(const TTermFacts& Facts);
// VT220 conformance or later: the title stack is understood (st and urxvt,
// below it, log or ignore it).
bool KnowsTitleStack(const TTermFacts& Facts);
// The window request is honoured or ignored in silence: VT220 conformance
// but kitty (which logs it), and urxvt, which honours it below VT220.
bool KnowsWindowRequest(const TTermFacts& Facts, const char* Term);

// What the pty and the environment tell before any question.
TTermFacts FactsFrom(const TTermKnown& Known);

// The cell size, the text area in pixels and in cells where Known leaves
// them open, the palette where Known asks for it, then the device
// attributes request.
std::string FirstQueries(const TTermKnown& Known);
// After the first answers: 24-bit colour (a test colour set, read back with
// DECRQSS, reset) and synchronized update (DECRQM), then the device
// attributes again; empty for terminals below VT220 conformance.
std::string SecondQueries(const TTermKnown& Known, const TTermFacts& Facts);

// Folds one reply into Facts; true when it was the device attributes, the last.
bool TakeReply(TTermFacts& Facts, const TTermReply& Reply);
// The cell size from the text area in pixels, where no reply gave it.
void SettleCellSize(TTermFacts& Facts);

// COLORTERM, then a TERM ending in -direct, then terminfo's RGB or Tc.
TTermKnown KnownFromEnvironment(const char* ColorTerm, const char* Term);

// Under tmux or GNU screen, which answer palette queries for themselves and
// would not give the outer terminal's palette back.
bool UnderMultiplexer(const char* Term, const char* Tmux, const char* Sty);

TColorMode ChooseColorMode(TColorsOption Option, const TTermFacts& Facts);
// Palette mode: the terminal's 16 entries set to the console's colours and
// drawn with 16-colour SGRs (forced, or where the palette came back).
bool UsePalette(TColorsOption Option, const TTermFacts& Facts);
// OSC 4 setting the entries the 16-colour SGRs name to the console's colours.
std::string PaletteSetting();
// What gives the palette back: the entries as read, or OSC 104 where they
// are not all known.
std::string PaletteRestoring(const TTermFacts& Facts);

// Cells about twice as tall as wide are shown two terminal cells wide, when
// the terminal has room for it: 1 or 2.
int CellWidthFor(TCellsOption Option, const TTermFacts& Facts, int Columns);
// The window size the picture would like: 80 or 160 columns, 50 rows.
int WantedColumns(TCellsOption Option, const TTermFacts& Facts);
