// Files written whole or not at all, and readers that refuse special files
// without blocking. A full disk is stood in for by a file-size limit: writes
// past it fail as they would on a disk without room.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Long enough for any loaded machine; a blocked open would take forever.
constexpr unsigned kPatienceSeconds = 30;
constexpr rlim_t kRoomBytes = 1024;

std::string Read(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

void Write(const fs::path& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

class FilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    alarm(kPatienceSeconds);  // dies instead of hanging when an open blocks
  }
  void TearDown() override {
    alarm(0);
    fs::remove_all(FDir);
  }
  std::string Path(const char* Name) const { return (FDir / Name).string(); }
  long Entries() const { return std::distance(fs::directory_iterator(FDir), {}); }

  // Runs Write with room for kRoomBytes per file only.
  template <typename F>
  static bool WithLittleRoom(F Write) {
    rlimit Old{};
    getrlimit(RLIMIT_FSIZE, &Old);
    rlimit Small = Old;
    Small.rlim_cur = kRoomBytes;
    const sighandler_t OldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &Small);
    const bool Ok = Write();
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldHandler);
    return Ok;
  }

  fs::path FDir = fs::temp_directory_path() / ("q9-files-" + std::to_string(getpid()));
};

TEST_F(FilesTest, AFailedWriteLeavesTheOldBytesAndNothingElse) {
  const std::string Big(4 * kRoomBytes, 'n');
  Write(Path("old"), "old bytes");
  std::string Error;
  EXPECT_FALSE(WithLittleRoom([&] { return WriteWholeFile(Path("old"), Big, Error); }));
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(WithLittleRoom([&] { return WriteWholeFile(Path("new"), Big, Error); }));
  EXPECT_EQ(Read(Path("old")), "old bytes");
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_EQ(Entries(), 1);

  // Uncommitted output is removed, committed output replaces the file whole
  // and keeps its permissions.
  fs::permissions(Path("old"), fs::perms::owner_read | fs::perms::owner_write);
  {
    TOutputFile File;
    ASSERT_TRUE(File.Create(Path("old")));
    EXPECT_TRUE(File.Append("abandoned"));
  }
  EXPECT_EQ(Read(Path("old")), "old bytes");
  EXPECT_EQ(Entries(), 1);
  ASSERT_TRUE(WriteWholeFile(Path("old"), Big, Error)) << Error;
  EXPECT_EQ(Read(Path("old")), Big);
  EXPECT_EQ(fs::status(Path("old")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(), 1);
}

TEST_F(FilesTest, WritersNeverGoThroughALinkOrReplaceASpecialFile) {
  Write(Path("victim"), "keep me");
  fs::create_symlink(Path("victim"), Path("link"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("dir"));
  for (const char* Name : {"link", "fifo", "dir"}) {
    SCOPED_TRACE(Name);
    std::string Error;
    EXPECT_FALSE(WriteWholeFile(Path(Name), "planted", Error));
    EXPECT_NE(Error.find("not a regular file"), std::string::npos) << Error;
  }
  EXPECT_EQ(Read(Path("victim")), "keep me");
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_EQ(Entries(), 4);
}

TEST_F(FilesTest, ReadersRefuseSpecialFilesWithoutBlocking) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const std::string& Name : {Path("fifo"), FDir.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(Name);
    TInputFile File;
    EXPECT_FALSE(File.Open(Name));
    EXPECT_FALSE(File.Error().empty());
    EXPECT_FALSE(File.IsOpen());
  }
  Write(Path("plain"), "abc");
  TInputFile File;
  ASSERT_TRUE(File.Open(Path("plain")));
  char Bytes[4] = {};
  EXPECT_EQ(File.ReadAt(1, Bytes, sizeof Bytes), 2u);
  EXPECT_EQ(std::string(Bytes), "bc");
  EXPECT_FALSE(PathIsFree(Path("plain")));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  EXPECT_FALSE(PathIsFree(Path("dangling")));
  EXPECT_TRUE(PathIsFree(Path("nothing")));
}

}  // namespace

TEST(PathNames, ArePutTogetherAsTextAlone) {
  const struct {
    const char *Dir, *Rest, *Joined;
  } Cases[] = {
      {"/opt/q/bin", "../quil9inv", "/opt/q/quil9inv"},
      {"/opt/q/bin", "../share/quil9inv/quil9inv", "/opt/q/share/quil9inv/quil9inv"},
      {"out", "frame_000001", "out/frame_000001"},
      {"./out/", "x", "out/x"},
  };
  for (const auto& C : Cases) EXPECT_EQ(JoinPath(C.Dir, C.Rest), C.Joined) << C.Dir << " + " << C.Rest;
  EXPECT_EQ(ParentPath("/opt/q/bin/quil9inv"), "/opt/q/bin");
  EXPECT_EQ(ParentPath("quil9inv"), "");
}

TEST_F(FilesTest, WhatLiesUnderANameIsToldApart) {
  Write(Path("file"), "x");
  fs::create_symlink(Path("file"), Path("link"));
  std::string Error;
  ASSERT_TRUE(MakeDirectories(Path("a/b"), Error)) << Error;
  EXPECT_TRUE(IsRegularFile(Path("file")) && IsRegularFile(Path("link")));
  EXPECT_FALSE(IsRegularFile(Path("a")) || IsRegularFile(Path("missing")));
  EXPECT_TRUE(IsDirectory(Path("a/b")) && !IsDirectory(Path("file")));
  EXPECT_TRUE(SameFile(Path("link"), Path("file")));
  EXPECT_FALSE(SameFile(Path("file"), Path("a")) || SameFile(Path("missing"), Path("file")));
  EXPECT_FALSE(MakeDirectories(Path("file/c"), Error));
  EXPECT_NE(Error.find(Path("file/c")), std::string::npos) << Error;
}
