#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TCommandLine Parse(std::vector<const char*> Args) {
  Args.insert(Args.begin(), "quil9inv");
  return ParseCommandLine(static_cast<int>(Args.size()), Args.data());
}

using TAction = TCommandLine::TAction;

TEST(CommandLine, ReadsTheOptions) {
  EXPECT_EQ(Parse({}).Action, TAction::Run);
  const TCommandLine Both = Parse({"--cells=square", "--colors=16"});
  EXPECT_EQ(Both.Action, TAction::Run);
  EXPECT_EQ(Both.Terminal.Cells, TCellsOption::Square);
  EXPECT_EQ(Both.Terminal.Colors, TColorsOption::Ansi16);
  const TCommandLine Last = Parse({"--cells=square", "--cells=single", "--colors=24", "--colors=auto"});
  EXPECT_EQ(Last.Terminal.Cells, TCellsOption::Single);
  EXPECT_EQ(Last.Terminal.Colors, TColorsOption::Auto);
  EXPECT_EQ(Parse({"--colors=24"}).Terminal.Colors, TColorsOption::TrueColor);
  EXPECT_EQ(Parse({"--colors=palette"}).Terminal.Colors, TColorsOption::Palette);
  EXPECT_EQ(Parse({"--version", "--cells=auto"}).Action, TAction::Version);
  EXPECT_EQ(Parse({"--version", "--help"}).Action, TAction::Help);
}

TEST(CommandLine, WrongArgumentsSayWhy) {
  struct TCase {
    std::vector<const char*> Args;
    const char* Reason;
  };
  const TCase Cases[] = {
      {{"--cell=square"}, "unknown option '--cell=square'"},
      {{"--cells"}, "--cells needs a value: auto, square, single"},
      {{"--cells=wide"}, "unknown --cells value 'wide' (one of auto, square, single)"},
      {{"--colors="}, "unknown --colors value '' (one of auto, 16, 24, palette)"},
      {{"--colors=256"}, "unknown --colors value '256' (one of auto, 16, 24, palette)"},
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"show"}, "unexpected argument 'show'"},
  };
  for (const TCase& C : Cases) {
    const TCommandLine Line = Parse(C.Args);
    EXPECT_EQ(Line.Action, TAction::Error) << C.Reason;
    EXPECT_EQ(Line.Error, C.Reason);
  }
}

TEST(CommandLine, HelpNamesEveryOptionTheKeysAndTheExitStatus) {
  const std::string Help = HelpText();
  for (const char* Part : {"--cells=auto", "--cells=square", "--cells=single", "--colors=auto", "--colors=16",
                           "--colors=24", "--help", "--version", "Escape", "Exit status", "current directory"})
    EXPECT_NE(Help.find(Part), std::string::npos) << Part;
  EXPECT_EQ(VersionText().rfind("quil9inv ", 0), 0u);
}

}  // namespace
