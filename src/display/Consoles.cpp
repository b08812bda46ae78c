#include "display/Consoles.h"

#include <algorithm>

#include "platform/ProgramPath.h"

TConsole* Console = nullptr;

// Blank cells from the start, so the flush inside Acquire shows no garbage.
TConsole::TConsole()
    : FCells(new TCharInfo[kConsoleCells]), FOpener([] { return OpenTerminalDevice(TTermOptions{}); }) {
  std::fill_n(FCells.get(), kConsoleCells, TCharInfo{kBlankGlyph, kBlankAttr});
}

TConsole::~TConsole() {
  FCells.reset();
  // The device is still open here: as a member it is destroyed after this body.
  ShowCursor();
}

bool TConsole::Acquire() {
  FDevice.reset();  // the terminal is given back before it is taken again
  if (FOpener) FDevice = FOpener();
  if (!FDevice) return false;
  HideCursor();
  SetTitle(ProgramPath());
  Flush();
  return true;
}

void TConsole::Release() { FDevice.reset(); }

void TConsole::Clear() {
  for (int I = 0; I < kConsoleCells; ++I) {
    FCells[I].Char = static_cast<std::uint16_t>((FCells[I].Char & 0xFF00) | kBlankGlyph);
    FCells[I].Attributes = kBlankAttr;
  }
}

bool TConsole::Flush() { return FDevice && FCells && FDevice->Present(FCells.get()); }

void TConsole::SetTitle(const std::string& Text) {
  if (FDevice) FDevice->SetTitle(Text);
  // Kept even without a device, so Title answers either way.
  FTitle = Text;
}

void TConsole::HideCursor() {
  if (FDevice) FDevice->SetCursorVisible(false);
}

void TConsole::ShowCursor() {
  if (FDevice) FDevice->SetCursorVisible(true);
}
