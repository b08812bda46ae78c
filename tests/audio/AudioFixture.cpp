#include "AudioFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "archive/KestrixData.h"

extern char** environ;

namespace TestModule {

TBytes Bytes() {
  TItModule M;
  M.Name = "sync test";
  M.Speed = 4;
  M.Tempo = 125;
  M.MixVolume = 64;
  M.Channels = {{kItPanCentre, kItMaxVolume}};
  TItSample Burst;
  Burst.Name = "burst";
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kHertz = 441.0;
  for (int I = 0; I < kBurstFrames; ++I)
    Burst.Pcm.push_back(static_cast<std::int16_t>(16000.0 * std::sin(kTwoPi * kHertz * I / kRate)));
  Burst.C5Speed = kRate;
  M.Samples = {Burst};
  TItPattern First(kRows[0], 1), Second(kRows[1], 1), Unreached(4, 1);
  First.At(0, 0) = {kItNoteC5, 1, kItNoVolume, 0, 0};
  Second.At(kNoteRows[1] - kRows[0], 0) = {kItNoteC5, 1, kItNoVolume, 0, 0};
  Second.At(kRows[1] - 1, 0) = {kItNoNote, 0, kItNoVolume, ItCommand('B'), 0};
  Unreached.At(0, 0) = {kItNoteC5, 1, kItNoVolume, 0, 0};
  M.Patterns = {First, Second, Unreached};
  M.Orders = {0, 1, 2};
  return WriteItModule(M);
}

std::vector<std::uint32_t> PassPositions() {
  std::vector<std::uint32_t> Positions;
  for (std::uint32_t Order = 0; Order < 2; ++Order)
    for (std::uint32_t Row = 0; Row < static_cast<std::uint32_t>(kRows[Order]); ++Row)
      Positions.push_back(Order | Row << 16);
  return Positions;
}

}  // namespace TestModule

void WriteArchive(const std::filesystem::path& Directory, const std::vector<TRecord>& Records) {
  TKXDataWriter Writer;
  for (const TRecord& Record : Records) Writer.Add(Record.Key, 0, 0.0, Record.Data);
  ASSERT_TRUE(Writer.SaveToFile((Directory / "quil9inv").string()));
}

void DamageFirstRecord(const std::filesystem::path& Directory) {
  const std::string Path = (Directory / "quil9inv").string();
  std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
  // Past the archive header and the first record's header: its zlib stream.
  const std::streamoff At = static_cast<std::streamoff>(KXLayout::kHeaderSize + KXLayout::kRecordHeaderSize + 4);
  File.seekg(At);
  const char Byte = static_cast<char>(File.get() ^ 0x5A);
  File.seekp(At);
  File.put(Byte);
  ASSERT_TRUE(File.good());
}

void TScratchTest::SetUp() {
  const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  FDir = std::filesystem::temp_directory_path() /
         ("q9-audio-" + std::to_string(getpid()) + "-" + Info->test_suite_name() + "-" + Info->name());
  std::filesystem::remove_all(FDir);
  std::filesystem::create_directories(FDir);
}

void TScratchTest::TearDown() { std::filesystem::remove_all(FDir); }

TProbeResult RunProbe(const std::filesystem::path& Directory, const std::vector<std::string>& Args,
                      const std::string& Input, const std::vector<std::string>& Env) {
  const std::filesystem::path Probe = Directory / "audio_probe";
  std::filesystem::copy_file(Q9_AUDIO_PROBE, Probe, std::filesystem::copy_options::overwrite_existing);
  const std::string InPath = (Directory / "probe.in").string();
  const std::string OutPath = (Directory / "probe.out").string();
  std::ofstream(InPath, std::ios::binary) << Input;

  std::vector<std::string> Strings{Probe.string()};
  Strings.insert(Strings.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& S : Strings) Argv.push_back(S.data());
  Argv.push_back(nullptr);
  std::vector<std::string> EnvStrings(Env);
  for (char** E = environ; *E; ++E) EnvStrings.emplace_back(*E);  // first one wins for getenv
  std::vector<char*> Envp;
  for (std::string& S : EnvStrings) Envp.push_back(S.data());
  Envp.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, InPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&Actions, Directory.c_str());
  TProbeResult Result;
  pid_t Child = 0;
  if (posix_spawn(&Child, Probe.c_str(), &Actions, nullptr, Argv.data(), Envp.data()) == 0) {
    int Status = 0;
    waitpid(Child, &Status, 0);
    Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  posix_spawn_file_actions_destroy(&Actions);
  std::ifstream Out(OutPath, std::ios::binary);
  Result.Out.assign(std::istreambuf_iterator<char>(Out), {});
  return Result;
}

std::string RealLibrary() { return Q9_AUDIO_LIBRARY; }
std::string FakeLibrary(const std::string& Variant) { return std::string(Q9_FAKE_DIR) + "/libq9fake_" + Variant + ".so"; }
