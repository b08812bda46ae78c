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

inline TBytes Pattern(std::size_t N, std::uint32_t Seed = 1) {
  TBytes V(N);
  std::uint32_t X = Seed;
  for (std::size_t I = 0; I < N; ++I) {
    X = X * 1103515245u + 12345u;
    // Mostly smooth with some noise, so that deflate has work but still packs.
    V[I] = static_cast<std::uint8_t>((I / 64) + ((X >> 24) & 7));
  }
  return V;
}

inline TBytes Bytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

inline TBytes Save(const TKXDataWriter& Writer) {
  TMemoryStreamEx Stream;
  EXPECT_TRUE(Writer.SaveToStream(Stream));
  return TBytes(Stream.Bytes(), Stream.Bytes() + Stream.Size());
}

template <typename T>
void Poke(TBytes& B, std::size_t At, T Value) {
  ASSERT_LE(At + sizeof Value, B.size());
  std::memcpy(B.data() + At, &Value, sizeof Value);
}

template <typename T>
T Peek(const TBytes& B, std::size_t At) {
  T Value{};
  std::memcpy(&Value, B.data() + At, sizeof Value);
  return Value;
}

class ArchiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = std::filesystem::temp_directory_path() /
           ("q9-archive-" + std::to_string(::getpid()) + "-" + Info->test_suite_name() + "-" + Info->name());
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }

  static void WriteFile(const std::string& Path, const TBytes& B) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
  }
  static TBytes ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(In), {});
  }

  // Writes the bytes and opens them read-only.
  TKXDb& Load(const TBytes& B, const std::string& Name = "a.kxdb") {
    WriteFile(Path(Name), B);
    FDb.SetFileName(Path(Name));
    FDb.OpenMode = opReadOnly;
    return FDb;
  }

  std::filesystem::path FDir;
  TKXDb FDb;
};
