#include <iostream>

#include "platform/ProgramOutput.h"
#include "platform/Terminal.h"
#include "shell/CommandLine.h"
#include "shell/Globals.h"

int main(int Argc, char** Argv) {
  // Settled before the banner: a wrong option starts nothing.
  const TCommandLine Line = ParseCommandLine(Argc, Argv);
  // The texts only: the show's own output may go to a terminal that hung up.
  if (Line.Action == TCommandLine::TAction::Help || Line.Action == TCommandLine::TAction::Version)
    FailExitOnLostOutput(RunName(Argv[0], "quil9inv"));
  switch (Line.Action) {
    case TCommandLine::TAction::Help:
      std::cout << HelpText();
      return 0;
    case TCommandLine::TAction::Version:
      std::cout << VersionText();
      return 0;
    case TCommandLine::TAction::Error:
      std::cerr << "quil9inv: " << Line.Error << '\n' << UsageText();
      return 2;
    case TCommandLine::TAction::Run:
      break;
  }
  TGlobals Globals;
  Console->SetDeviceOpener([&Line] { return OpenTerminalDevice(Line.Terminal); });
  return ProgramEntry(std::cout, EscapePressed);
}
