// What the console host needs from the screen it draws on: whole frames of
// 80 x 50 cells, a title and the cursor. Destroying a device gives the screen
// back exactly as it was found (the terminal on Linux).
#pragma once

#include <memory>
#include <string>

#include "platform/TermOptions.h"

struct TCharInfo;

class TConsoleDevice {
public:
  virtual ~TConsoleDevice() = default;
  // Shows all kConsoleCells cells; false when the output failed.
  virtual bool Present(const TCharInfo* Cells) = 0;
  virtual void SetTitle(const std::string& Text) = 0;
  virtual void SetCursorVisible(bool Visible) = 0;
};

// The terminal of standard output, else the controlling terminal, set up for
// the show as Options and the terminal's answers decide; null when there is
// neither, or while another is open (one terminal at a time).
std::unique_ptr<TConsoleDevice> OpenTerminalDevice(const TTermOptions& Options);
