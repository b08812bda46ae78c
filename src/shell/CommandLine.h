// The program's command line: how the picture is shown (cells, colours), and
// the help and version texts. Parsing touches nothing; main acts on it.
#pragma once

#include <string>

#include "platform/TermOptions.h"

struct TCommandLine {
  enum class TAction { Run, Help, Version, Error };
  TAction Action = TAction::Run;
  TTermOptions Terminal;
  std::string Error;  // the one-line reason, for TAction::Error
};

TCommandLine ParseCommandLine(int Argc, const char* const* Argv);

std::string UsageText();
std::string HelpText();
std::string VersionText();
