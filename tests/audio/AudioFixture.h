// Shared by the audio tests: the test module (an Impulse Tracker file whose
// second order jumps back to the first), a scratch folder per test, archives
// holding it, and a runner for the probe program in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "music/ItWriter.h"

using TBytes = std::vector<std::uint8_t>;

// Speed 4 at tempo 125: a row is 0.08 s, 3528 frames at 44.1 kHz. Order 0
// has 16 rows, order 1 has 12 and jumps back from its last; order 2, never
// reached, holds a note that must never sound. Notes sound at order 0 row 0
// and order 1 row 4 (module row 20).
namespace TestModule {
constexpr int kRate = 44100;
constexpr int kRowFrames = 3528;
constexpr int kRows[] = {16, 12};
constexpr int kPassRows = 28;
constexpr int kNoteRows[] = {0, 20};
constexpr int kBurstFrames = 1000;

TBytes Bytes();
// Every position of one pass, packed as the library's syncs deliver them.
std::vector<std::uint32_t> PassPositions();
}  // namespace TestModule

// An archive "quil9inv" written into Directory with the given records.
struct TRecord {
  std::string Key;
  TBytes Data;
};
void WriteArchive(const std::filesystem::path& Directory, const std::vector<TRecord>& Records);
// Flips a byte inside the stored data of the first record.
void DamageFirstRecord(const std::filesystem::path& Directory);

class TScratchTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& Dir() const { return FDir; }

private:
  std::filesystem::path FDir;
};

struct TProbeResult {
  int Status = -1;
  std::string Out;
};

// Copies the probe program into Directory (its own directory decides which
// audio library it finds) and runs it there with Args, Input on standard
// input and Env added to the environment.
TProbeResult RunProbe(const std::filesystem::path& Directory, const std::vector<std::string>& Args,
                      const std::string& Input, const std::vector<std::string>& Env = {});

// Build outputs.
std::string RealLibrary();
std::string FakeLibrary(const std::string& Variant);
