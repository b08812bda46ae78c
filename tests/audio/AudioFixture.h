// Shared by the audio tests: the test module (an Impulse Tracker file whose
// second order jumps back to the first), a scratch folder per test, archives
// holding it, a runner for the probe program in a folder of its own, the
// audio library bound by hand, and syncs that log or stall its thread.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/BassApi.h"
#include "music/ItWriter.h"

constexpr BassBool kTrue = 1;
constexpr BassBool kFalse = 0;
using TSteadyClock = std::chrono::steady_clock;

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
constexpr auto kRowTime = std::chrono::milliseconds(80);

TBytes Bytes();
// Every position of one pass, packed as the library's syncs deliver them.
std::vector<std::uint32_t> PassPositions();
// The first Count positions played from the top, pass after pass.
std::vector<std::uint32_t> PlayedPositions(std::size_t Count);
}  // namespace TestModule

// An archive "quil9inv" written into Directory with the given records.
struct TRecord {
  std::string Key;
  TBytes Data;
};
void WriteArchive(const std::filesystem::path& Directory, const std::vector<TRecord>& Records);
// Flips a byte inside the stored data of the first record.
void DamageFirstRecord(const std::filesystem::path& Directory);

// Environment variables set for one test and put back after it.
class TScopedEnv {
public:
  TScopedEnv() = default;
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;
  ~TScopedEnv();
  void Set(const std::string& Name, const std::string& Value);
  void Unset(const std::string& Name);

private:
  void Save(const std::string& Name);
  std::vector<std::pair<std::string, std::string>> FSaved;  // "\0" was unset
};

class TScratchTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& Dir() const { return FDir; }
  TScopedEnv Env;

private:
  std::filesystem::path FDir;
};

// Every notification of one sync, and when it came, from the audio thread.
struct TSyncLog {
  static constexpr int kCapacity = 4096;
  std::array<std::atomic<std::uint32_t>, kCapacity> Data{};
  std::array<std::atomic<TSteadyClock::rep>, kCapacity> At{};
  std::atomic<int> Count{0};
  std::atomic<bool> OffMainThread{true};
  std::thread::id MainThread = std::this_thread::get_id();

  static void Proc(BassHandle, BassDword, BassDword Position, void* User);
  std::vector<std::uint32_t> Seen() const;
  TSteadyClock::time_point When(int Index) const;
  // When row 0 fell due, if the first notification was of row FirstRow:
  // a row is told as it falls due or later, never much sooner, so the
  // rows told soonest witness it, however late the others came.
  TSteadyClock::time_point RowZeroDue(int FirstRow = 0) const;
  // Waits (bounded) until at least N notifications have come.
  bool WaitFor(int N) const;
};

// Holds up the audio thread once, in its Nth notification (from 1), for
// Length: a stall that the test causes.
struct TStall {
  int AtNotification = 0;
  std::chrono::milliseconds Length{0};
  std::atomic<int> Count{0};
  std::atomic<TSteadyClock::rep> Began{0}, Ended{0};

  static void Proc(BassHandle, BassDword, BassDword, void* User);
  bool Done() const { return Ended.load() != 0; }
  TSteadyClock::time_point BeganAt() const { return TSteadyClock::time_point(TSteadyClock::duration(Began.load())); }
  TSteadyClock::time_point EndedAt() const { return TSteadyClock::time_point(TSteadyClock::duration(Ended.load())); }
};

// The real audio library, opened for the test and freed after it.
class TAudioLibraryTest : public TScratchTest {
protected:
  void SetUp() override;
  void TearDown() override;
  BassHandle LoadTestModule(BassDword Freq = 0);

  TBASS_GetVersion* GetVersion = nullptr;
  TBASS_Init* Init = nullptr;
  TBASS_MusicLoad* MusicLoad = nullptr;
  TBASS_ChannelPlay* ChannelPlay = nullptr;
  TBASS_ChannelSetSync* ChannelSetSync = nullptr;
  TBASS_MusicFree* MusicFree = nullptr;
  TBASS_Free* Free = nullptr;
  TBASS_ChannelGetPosition* GetPosition = nullptr;
  TQ9Audio_ErrorText* ErrorText = nullptr;

private:
  template <typename T>
  void Bind(T*& Entry, const char* Name);

  void* FHandle = nullptr;
  TBytes FModule;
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
