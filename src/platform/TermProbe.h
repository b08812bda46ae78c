// What the show learns about its terminal at start-up, and what it makes of
// it: the cell shape, 24-bit colour and synchronized update. The queries end
// with a Primary Device Attributes request, which every terminal answers, so
// its reply marks the end of the answers.
#pragma once

#include <string>
#include <string_view>

#include "platform/KeyScanner.h"
#include "platform/TermEncoder.h"
#include "platform/TermOptions.h"

// Known before asking: from the environment and the pty.
struct TTermKnown {
  int CellWidth = 0, CellHeight = 0;  // pixels; 0 unknown
  bool HaveSize = false;              // the pty knows the size in cells
  bool TrueColor = false;             // the environment or terminfo says so
  bool AskColor = true;               // a round trip may still tell
};

struct TTermFacts {
  int CellWidth = 0, CellHeight = 0;  // pixels; 0 unknown
  int Columns = 0, Rows = 0;          // the text area, when asked; 0 unknown
  bool TrueColor = false;
  bool SyncUpdate = false;  // the terminal knows mode 2026
  bool Answered = false;    // the device attributes came back
};

// The bytes that ask for what Known leaves open, ending with the device
// attributes request. The test colour of the round trip is reset after it.
std::string ProbeQueries(const TTermKnown& Known);

// Folds one reply into Facts; true when it was the device attributes, the last.
bool TakeReply(TTermFacts& Facts, const TTermReply& Reply);

// COLORTERM, then a TERM ending in -direct, then terminfo's RGB or Tc.
// TERM=linux has 16 colours and no use for the round trip.
TTermKnown KnownFromEnvironment(const char* ColorTerm, const char* Term);

TColorMode ChooseColorMode(TColorsOption Option, const TTermFacts& Facts);

// Cells about twice as tall as wide are shown two terminal cells wide, when
// the terminal has room for it: 1 or 2.
int CellWidthFor(TCellsOption Option, const TTermFacts& Facts, int Columns);
// The window size the picture would like: 80 or 160 columns, 50 rows.
int WantedColumns(TCellsOption Option, const TTermFacts& Facts);
