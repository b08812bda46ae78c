#include "shell/CommandLine.h"

#include <string_view>

namespace {

// Used both to recognise an option and to name it in error messages.
constexpr std::string_view kCells = "--cells", kColors = "--colors";

template <class T>
struct TChoice {
  std::string_view Name;
  T Value;
};
constexpr TChoice<TCellsOption> kCellChoices[] = {
    {"auto", TCellsOption::Auto}, {"square", TCellsOption::Square}, {"single", TCellsOption::Single}};
constexpr TChoice<TColorsOption> kColorChoices[] = {{"auto", TColorsOption::Auto},
                                                    {"16", TColorsOption::Ansi16},
                                                    {"24", TColorsOption::TrueColor},
                                                    {"palette", TColorsOption::Palette}};

// "--name=value" into Out; false with the reason in Error otherwise.
template <class T, std::size_t N>
bool Choose(std::string_view Arg, std::string_view Name, const TChoice<T> (&Choices)[N], T& Out, std::string& Error) {
  // The accepted names for both error messages, such as "auto, square, single"; taken from the
  // table, so a new choice shows up by itself.
  std::string Names;
  for (const TChoice<T>& C : Choices) Names += (Names.empty() ? "" : ", ") + std::string(C.Name);
  // The size test comes first because a bare "--cells" has no character at that index.
  if (Arg.size() <= Name.size() || Arg[Name.size()] != '=') {
    Error = std::string(Name) + " needs a value: " + Names;
    return false;
  }
  // May be empty: "--cells=" matches no choice and is reported as an unknown value ''. Matching is
  // exact, including case.
  const std::string_view Value = Arg.substr(Name.size() + 1);
  for (const TChoice<T>& C : Choices)
    if (C.Name == Value) {
      Out = C.Value;
      return true;
    }
  Error = "unknown " + std::string(Name) + " value '" + std::string(Value) + "' (one of " + Names + ")";
  return false;
}

// Starts from a fresh TCommandLine, so options read before the error are dropped and the terminal
// options are back at their defaults.
TCommandLine Failed(std::string Reason) {
  TCommandLine Line;
  Line.Action = TCommandLine::TAction::Error;
  Line.Error = std::move(Reason);
  return Line;
}

}  // namespace

TCommandLine ParseCommandLine(int Argc, const char* const* Argv) {
  TCommandLine Line;
  // Starts at 1 to skip the program's name; with no arguments the result is Run with default
  // options.
  for (int I = 1; I < Argc; ++I) {
    const std::string_view Arg = Argv[I];
    std::string Error;
    if (Arg == "--help" || Arg == "-h") {
      Line.Action = TCommandLine::TAction::Help;
    } else if (Arg == "--version") {
      // Help wins over version in either order: this replaces only Run, while --help replaces
      // whatever was set.
      if (Line.Action == TCommandLine::TAction::Run) Line.Action = TCommandLine::TAction::Version;
    } else if (Arg.starts_with(kCells) && (Arg.size() == kCells.size() || Arg[kCells.size()] == '=')) {
      if (!Choose(Arg, kCells, kCellChoices, Line.Terminal.Cells, Error)) return Failed(Error);
    } else if (Arg.starts_with(kColors) && (Arg.size() == kColors.size() || Arg[kColors.size()] == '=')) {
      if (!Choose(Arg, kColors, kColorChoices, Line.Terminal.Colors, Error)) return Failed(Error);
    } else if (Arg.starts_with('-')) {
      return Failed("unknown option '" + std::string(Arg) + "'");
    } else {
      // An empty argument ends up here as well, as it does not start with '-'.
      return Failed("unexpected argument '" + std::string(Arg) + "'");
    }
  }
  return Line;
}

std::string UsageText() {
  return "usage: quil9inv [--cells=auto|square|single] [--colors=auto|16|24|palette]\n"
         "       quil9inv --help | --version\n";
}

std::string HelpText() {
  return "quil9inv: the invitation demo of the Quilmark Contest 9, drawn in coloured\n"
         "text cells in this terminal and timed to its music.\n\n" +
         UsageText() +
         "\n"
         "  --cells=auto    square picture cells from two terminal cells where the\n"
         "                  terminal's are about twice as tall as wide and it has\n"
         "                  160 columns, else one (the default)\n"
         "  --cells=square  always two terminal cells per picture cell\n"
         "  --cells=single  always one\n"
         "  --colors=auto   the exact colours: the terminal's 16 set to them where it\n"
         "                  reports its palette, else 24-bit colour where it has it,\n"
         "                  else its own 16 colours (the default)\n"
         "  --colors=palette\n"
         "                  always set the terminal's 16 colours to the exact ones,\n"
         "                  and give them back at the end\n"
         "  --colors=24     always the exact 24-bit palette\n"
         "  --colors=16     always the terminal's 16 colours as they are\n"
         "  --help          this text\n"
         "  --version       the version\n"
         "\n"
         "Keys: Escape ends the show, as do Ctrl-C and closing the terminal;\n"
         "Ctrl-Z suspends it.\n"
         "The content archive quil9inv is looked for in the current directory, then\n"
         "in the build tree's, then in the installed share/quil9inv/quil9inv.\n"
         "Exit status: 0 when the show was ended, 1 when it could not run, 2 for a\n"
         "wrong option.\n";
}

std::string VersionText() { return std::string("quil9inv ") + Q9_VERSION + "\n"; }
