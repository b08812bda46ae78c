// Shared by the archive tests: a scratch folder per test and small helpers to
// build archives in memory, patch their bytes and write them out.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"

using TBytes = std::vector<std::uint8_t>;

// The same n and seed give the same bytes on every run, so tests rebuild expected data instead of
// keeping it. With one seed, a shorter pattern is a prefix of a longer one.
inline TBytes Pattern(std::size_t n, std::uint32_t seed = 1) {
  TBytes v(n);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    // The noise comes from bits 24 to 26, since the low bits of such a generator repeat after very
    // few steps. It adds 0 to 7 to a base that rises by one every 64 bytes.
    x = x * 1103515245u + 12345u;
    // Mostly smooth with some noise, so that deflate has work but still packs.
    v[i] = static_cast<std::uint8_t>((i / 64) + ((x >> 24) & 7));
  }
  return v;
}

inline TBytes Bytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

inline TBytes Save(const TKXDataWriter& writer) {
  TMemoryStreamEx stream;
  EXPECT_TRUE(writer.SaveToStream(stream));
  return TBytes(stream.Bytes(), stream.Bytes() + stream.Size());
}

template <typename T>
void Poke(TBytes& b, std::size_t at, T value) {
  // A failed ASSERT leaves only this function: the bytes stay unpatched and the calling test runs
  // on.
  ASSERT_LE(at + sizeof value, b.size());
  std::memcpy(b.data() + at, &value, sizeof value);
}

template <typename T>
T Peek(const TBytes& b, std::size_t at) {
  // There is no range check here; the caller must keep at + sizeof(T) within b.
  T value{};
  std::memcpy(&value, b.data() + at, sizeof value);
  return value;
}

class ArchiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = std::filesystem::temp_directory_path() /
           ("q9-archive-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    // The process id may have been used before, so leftovers of an earlier run are cleared first.
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  std::string Path(const std::string& name) const { return (FDir / name).string(); }

  static void WriteFile(const std::string& path, const TBytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static TBytes ReadFile(const std::string& path) {
    // A file that cannot be opened yields an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
  }

  // Writes the bytes and opens them read-only.
  TKXDb& Load(const TBytes& b, const std::string& name = "a.kxdb") {
    WriteFile(Path(name), b);
    FDb.SetFileName(Path(name));
    // FDb is shared by all loads of a test, so the mode is set again each time; a test may have
    // changed it since the last load.
    FDb.OpenMode = opReadOnly;
    return FDb;
  }

  std::filesystem::path FDir;
  TKXDb FDb;
};
