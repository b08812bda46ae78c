// The show rendered headless: the globals, the archive's content and the
// parts, exactly as the demo sets them up but without terminal or audio; a
// frame at any tick becomes 80 x 50 console cells. Also the writers of those
// cells (PNG, ANSI text).
#pragma once

#include <cstdint>
#include <string>

#include "common/CellPainter.h"
#include "display/Consoles.h"
#include "shell/Globals.h"

class TShowCapture {
public:
  // False with the reason when the archive lacks or damages a record.
  [[nodiscard]] bool Load(const std::string& ArchivePath, std::string& Error);
  // The frame at Tick, as the program's frame handler draws it.
  const TCharInfo* Render(std::int32_t Tick);
  // One update tick, as the program's tick handler runs it.
  void Tick();

private:
  TGlobals FGlobals;
};

// Square 8 x 8 cells, Scale pixels a font pixel.
[[nodiscard]] bool WriteCellsPng(const std::string& FileName, const TCellFont& Font, const TCharInfo* Cells, int Scale);
// One line per row: 24-bit colour escapes where the colours change, glyphs
// in UTF-8, the colours reset at each row's end. False with the reason.
[[nodiscard]] bool WriteCellsAnsi(const std::string& FileName, const TCharInfo* Cells, std::string& Error);
