#include "shell/ArchiveSearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// As built: on Linux under the archive's name, on Windows with its suffix.
#ifdef _WIN32
const std::string kProgramName = std::string(kArchiveName) + ".exe";
#else
const std::string kProgramName = kArchiveName;
#endif

// A prefix with the program in bin/ (named as built) and
// a working directory of its own; each case adds the archives it needs.
class ArchiveSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("q9search-" + std::to_string(getpid()));
    fs::remove_all(FRoot);
    fs::create_directories(FRoot / "bin");
    fs::create_directories(FRoot / "work");
    Touch(Program());
    FSaved = fs::current_path();
    fs::current_path(FRoot / "work");
  }
  void TearDown() override {
    fs::current_path(FSaved);
    fs::remove_all(FRoot);
  }
  static void Touch(const fs::path& File) {
    if (File.has_parent_path()) fs::create_directories(File.parent_path());
    std::ofstream(File) << "x";
  }
  fs::path Program() const { return FRoot / "bin" / kProgramName; }
  fs::path Built() const { return FRoot / kArchiveName; }
  fs::path Installed() const { return ArchiveCandidates(Program().string())[2]; }

  fs::path FRoot, FSaved;
};

}  // namespace

TEST_F(ArchiveSearchTest, TheInstalledArchiveFollowsTheProgram) {
  const fs::path Data = Installed();
  EXPECT_EQ(Data.filename(), kArchiveName);
#ifdef _WIN32
  // The zip holds it beside the program.
  EXPECT_EQ(Data.parent_path(), Program().parent_path()) << Data;
#else
  EXPECT_EQ(Data.parent_path().filename(), "quil9inv");
  EXPECT_EQ(Data.lexically_relative(FRoot).begin()->string(), "share") << Data;
#endif
}

TEST_F(ArchiveSearchTest, TheFirstRegularFileThatIsNotTheProgramWins) {
  enum TFound { fnHere, fnBuilt, fnInstalled, fnNone };
  struct TCase {
    const char* Name;
    bool Here, HereIsDirectory, Built, Installed;
    TFound Expect;
  };
  const TCase Cases[] = {
      {"current directory first", true, false, true, true, fnHere},
      {"then the build tree", false, false, true, true, fnBuilt},
      {"then the installation", false, false, false, true, fnInstalled},
      {"a directory of that name is passed over", false, true, false, true, fnInstalled},
      {"nothing anywhere", false, false, false, false, fnNone},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Here) Touch(kArchiveName);
    if (C.HereIsDirectory) fs::create_directory(kArchiveName);
    if (C.Built) Touch(Built());
    if (C.Installed) Touch(Installed());
    const std::string Expect = C.Expect == fnBuilt       ? Built().string()
                               : C.Expect == fnInstalled ? Installed().string()
                                                         : std::string(kArchiveName);
    EXPECT_EQ(FindArchive(Program().string()), Expect);
    fs::remove_all(kArchiveName);
    fs::remove(Built());
    fs::remove(Installed());
  }
}

TEST_F(ArchiveSearchTest, RunFromItsOwnDirectoryTheProgramIsNotTakenForTheArchive) {
  fs::current_path(FRoot / "bin");
  Touch(Built());
  EXPECT_EQ(FindArchive(Program().string()), Built().string());
  fs::remove(Built());
  EXPECT_EQ(FindArchive(Program().string()), kArchiveName);
}

TEST_F(ArchiveSearchTest, AnUnknownProgramPathLeavesOnlyTheCurrentDirectory) {
  Touch(Built());
  Touch(Installed());
  EXPECT_EQ(FindArchive({}), kArchiveName);
}
