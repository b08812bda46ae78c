#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/KestrixDb.h"
#include "parts/ContentMeshes.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<char> Bytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

class ContentBuildTest : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directories(FDir); }
  void TearDown() override { fs::remove_all(FDir); }

  fs::path Build(const std::string& Name) {
    const fs::path Out = FDir / Name;
    const std::string Command = std::string(Q9_BINARY_DIR "/bin/mkcontent ") + Out.string() + " > /dev/null";
    // Not fatal: the path is returned even when the command failed, so the caller has to check the
    // file.
    EXPECT_EQ(std::system(Command.c_str()), 0);
    return Out;
  }

  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  fs::path FDir = fs::temp_directory_path() / ("q9content-" + std::to_string(getpid()));
};

// The one rebuild of the whole content in a test run (the colour tables
// take most of its time); every other test reads the built archive.
TEST_F(ContentBuildTest, ARebuildGivesTheBuiltArchiveByteForByte) {
  const auto Rebuilt = Bytes(Build("rebuilt"));
  // Without this, two unreadable files would both read as empty and compare equal.
  ASSERT_GT(Rebuilt.size(), 0u);
  EXPECT_TRUE(Rebuilt == Bytes(Q9_BINARY_DIR "/quil9inv"));
  EXPECT_FALSE(fs::exists(FDir / "rebuilt.part"));
}

TEST_F(ContentBuildTest, RecordsComeInLoadOrder) {
  TKXDb Archive;
  Archive.SetFileName(Q9_BINARY_DIR "/quil9inv");
  Archive.OpenMode = opReadOnly;
  ASSERT_TRUE(Archive.Open());
  std::vector<std::string> Keys;
  for (int I = 0; I < Archive.RecordCount(); ++I)
    if (Archive.RecordType(I) != 3) Keys.push_back(Archive.RecordKey(I));  // fonts may sit anywhere
  std::vector<std::string> Expected = {"ascii-basic.data", "ascii-refined.data"};
  Expected.insert(Expected.end(), MeshNames.begin(), MeshNames.end());
  Expected.push_back("quil9inv.it");
  EXPECT_EQ(Keys, Expected);
}

TEST_F(ContentBuildTest, ABadOutputPathFailsAndLeavesNothing) {
  // Nothing creates the "missing" directory, so the output has no place to go; FDir must still be
  // empty afterwards, without even that directory in it.
  const fs::path Out = FDir / "missing" / "quil9inv";
  const std::string Command = std::string(Q9_BINARY_DIR "/bin/mkcontent ") + Out.string() + " 2> /dev/null";
  EXPECT_NE(std::system(Command.c_str()), 0);
  EXPECT_TRUE(fs::is_empty(FDir));
}

}  // namespace
