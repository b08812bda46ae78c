#include "platform/TermInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/ShellCommands.h"

namespace {

namespace fs = std::filesystem;

// Entries compiled by the system's own tic, read back through $TERMINFO.
class TermInfoEntries : public ::testing::Test {
protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("q9-terminfo-" + std::to_string(getpid()));
    fs::create_directories(FDir);
    std::ofstream(FDir / "src")
        << "q9-rgb|with RGB,\n  am, colors#0x1000000, RGB,\n"
        << "q9-tc|with Tc and more,\n  am, Tc, Smulx=\\E[4:%p1%dm, XT, Ms=\\E]52;%p1%s;%p2%s\\007,\n"
        << "q9-plain|no colour capability,\n  am, colors#8, XT, Ms=\\E]52;%p1%s;%p2%s\\007,\n"
        << "q9-number|RGB as a number,\n  am, RGB#8,\n"
        << "q9-rep|repeats,\n  am, cols#80, ech=\\E[%p1%dX, rep=%p1%c\\E[%p2%{1}%-%db,\n";
    ASSERT_EQ(
        std::system(
            ("tic -x -o " + shelltest::Quote(FDir.string()) + " " + shelltest::Quote((FDir / "src").string())).c_str()),
        0);
    setenv("TERMINFO", FDir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TERMINFO");
    fs::remove_all(FDir);
  }
  fs::path FDir;
};

TEST_F(TermInfoEntries, FindsTheExtendedCapabilitiesByName) {
  EXPECT_TRUE(TermInfoHasExtended(ReadTermInfo("q9-rgb"), "RGB"));
  EXPECT_FALSE(TermInfoHasExtended(ReadTermInfo("q9-rgb"), "Tc"));
  EXPECT_TRUE(TermInfoHasExtended(ReadTermInfo("q9-tc"), "Tc"));
  EXPECT_TRUE(TermInfoHasExtended(ReadTermInfo("q9-tc"), "Smulx"));  // a string after the booleans
  EXPECT_FALSE(TermInfoHasExtended(ReadTermInfo("q9-tc"), "RGB"));
  EXPECT_FALSE(TermInfoHasExtended(ReadTermInfo("q9-plain"), "RGB"));
  EXPECT_TRUE(TermInfoHasExtended(ReadTermInfo("q9-plain"), "XT"));
  EXPECT_TRUE(TermInfoHasExtended(ReadTermInfo("q9-number"), "RGB"));
  EXPECT_TRUE(ReadTermInfo("q9-absent").empty());
  EXPECT_TRUE(ReadTermInfo("../src").empty());
}

TEST_F(TermInfoEntries, FindsStandardStringsByTheirPlace) {
  const std::string Rep = ReadTermInfo("q9-rep");
  EXPECT_TRUE(TermInfoHasString(Rep, kRepeatChar));
  EXPECT_FALSE(TermInfoHasString(Rep, kRepeatChar + 1));
  EXPECT_FALSE(TermInfoHasString(ReadTermInfo("q9-plain"), kRepeatChar));
  EXPECT_FALSE(TermInfoHasString(ReadTermInfo("q9-rgb"), kRepeatChar));
  for (std::size_t Cut = 0; Cut < Rep.size(); ++Cut)
    EXPECT_FALSE(TermInfoHasString(Rep.substr(0, Cut), kRepeatChar)) << Cut;
}

TEST_F(TermInfoEntries, DamagedEntriesReadAsAbsent) {
  const std::string Good = ReadTermInfo("q9-tc");
  ASSERT_FALSE(Good.empty());
  for (std::size_t Cut = 0; Cut < Good.size(); ++Cut)
    EXPECT_FALSE(TermInfoHasExtended(Good.substr(0, Cut), "Ms")) << Cut;
  EXPECT_TRUE(TermInfoHasExtended(Good, "Ms"));
  std::string Wrong = Good;
  Wrong[0] = 'x';
  EXPECT_FALSE(TermInfoHasExtended(Wrong, "Tc"));
}

}  // namespace
