#include "AudioFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "archive/KestrixData.h"
#include "platform/SharedLibrary.h"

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
  // At 441 Hz a period is 100 frames, so the 1000 frames hold ten whole cycles and end close to
  // zero.
  for (int I = 0; I < kBurstFrames; ++I)
    Burst.Pcm.push_back(static_cast<std::int16_t>(16000.0 * std::sin(kTwoPi * kHertz * I / kRate)));
  Burst.C5Speed = kRate;
  M.Samples = {Burst};
  TItPattern First(kRows[0], 1), Second(kRows[1], 1), Unreached(4, 1);
  First.At(0, 0) = {kItNoteC5, 1, kItNoVolume, 0, 0};
  // 20 - 16 puts the second note on row 4 of order 1; the jump goes on that pattern's last row,
  // 11, with parameter 0 for order 0.
  Second.At(kNoteRows[1] - kRows[0], 0) = {kItNoteC5, 1, kItNoVolume, 0, 0};
  Second.At(kRows[1] - 1, 0) = {kItNoNote, 0, kItNoVolume, ItCommand('B'), 0};
  Unreached.At(0, 0) = {kItNoteC5, 1, kItNoVolume, 0, 0};
  M.Patterns = {First, Second, Unreached};
  M.Orders = {0, 1, 2};
  return WriteItModule(M);
}

std::vector<std::uint32_t> PassPositions() {
  std::vector<std::uint32_t> Positions;
  // Order 1, row 4 becomes 0x00040001, the order in the low half.
  for (std::uint32_t Order = 0; Order < 2; ++Order)
    for (std::uint32_t Row = 0; Row < static_cast<std::uint32_t>(kRows[Order]); ++Row)
      Positions.push_back(Order | Row << 16);
  return Positions;
}

std::vector<std::uint32_t> PlayedPositions(std::size_t Count) {
  const std::vector<std::uint32_t> Pass = PassPositions();
  std::vector<std::uint32_t> Positions;
  // With 28 rows in a pass, a Count of 30 ends on rows 0 and 1 of order 0 again.
  for (std::size_t Row = 0; Row < Count; ++Row) Positions.push_back(Pass[Row % Pass.size()]);
  return Positions;
}

}  // namespace TestModule

void WriteArchive(const std::filesystem::path& Directory, const std::vector<TRecord>& Records) {
  TKXDataWriter Writer;
  for (const TRecord& Record : Records) Writer.Add(Record.Key, 0, 0.0, Record.Data);
  // A failed assertion returns from this helper only; the calling test runs on with the failure
  // recorded.
  ASSERT_TRUE(Writer.SaveToFile((Directory / "quil9inv").string()));
}

void DamageFirstRecord(const std::filesystem::path& Directory) {
  const std::string Path = (Directory / "quil9inv").string();
  std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
  // Past the archive header and the first record's header: its zlib stream.
  const std::streamoff At = static_cast<std::streamoff>(KXLayout::kHeaderSize + KXLayout::kRecordHeaderSize + 4);
  File.seekg(At);
  // XOR with a nonzero value changes the byte whatever it was; a second call would restore it.
  const char Byte = static_cast<char>(File.get() ^ 0x5A);
  // Reading moved the file position on by one, and a file stream needs a seek between reading and
  // writing.
  File.seekp(At);
  File.put(Byte);
  ASSERT_TRUE(File.good());
}

TScopedEnv::~TScopedEnv() {
  // Latest first: the earliest saved value of a name is its original.
  for (auto Saved = FSaved.rbegin(); Saved != FSaved.rend(); ++Saved) {
    if (Saved->second == std::string(1, '\0')) unsetenv(Saved->first.c_str());
    else setenv(Saved->first.c_str(), Saved->second.c_str(), 1);
  }
}

void TScopedEnv::Save(const std::string& Name) {
  const char* Value = std::getenv(Name.c_str());
  // The value is copied at once, since a later setenv may invalidate the pointer. A value from
  // getenv cannot contain a zero byte, so the marker differs from every real value, the empty one
  // included.
  FSaved.emplace_back(Name, Value ? Value : std::string(1, '\0'));
}

void TScopedEnv::Set(const std::string& Name, const std::string& Value) {
  Save(Name);
  setenv(Name.c_str(), Value.c_str(), 1);
}

void TScopedEnv::Unset(const std::string& Name) {
  Save(Name);
  unsetenv(Name.c_str());
}

void TScratchTest::SetUp() {
  const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  FDir = std::filesystem::temp_directory_path() /
         ("q9-audio-" + std::to_string(getpid()) + "-" + Info->test_suite_name() + "-" + Info->name());
  // An earlier run with the same process id may have left this folder behind.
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
  // The temporary stream closes at the end of this statement, so the input is complete before the
  // child opens it.
  std::ofstream(InPath, std::ios::binary) << Input;

  std::vector<std::string> Strings{Probe.string()};
  Strings.insert(Strings.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  // Argv points into Strings, which must not grow or change from here until the spawn; the same
  // holds for Envp and EnvStrings.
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
  // Actions run in the order added, so both opens come before the change of folder, but the
  // program's path is resolved after it. Directory should therefore be absolute.
  posix_spawn_file_actions_addchdir_np(&Actions, Directory.c_str());
  TProbeResult Result;
  pid_t Child = 0;
  if (posix_spawn(&Child, Probe.c_str(), &Actions, nullptr, Argv.data(), Envp.data()) == 0) {
    int Status = 0;
    waitpid(Child, &Status, 0);
    // A child ended by a signal gives -1, as does a failed spawn; neither can be mistaken for an
    // exit code, which is 0 to 255.
    Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  posix_spawn_file_actions_destroy(&Actions);
  std::ifstream Out(OutPath, std::ios::binary);
  Result.Out.assign(std::istreambuf_iterator<char>(Out), {});
  return Result;
}

std::string RealLibrary() { return Q9_AUDIO_LIBRARY; }
std::string FakeLibrary(const std::string& Variant) {
  return std::string(Q9_FAKE_DIR) + "/libq9fake_" + Variant + ".so";
}

// Count is stored last, so a reader that sees it raised finds that entry filled in. Loading and
// storing it separately relies on one thread making the calls. After 4096 entries, later
// notifications are dropped.
void TSyncLog::Proc(BassHandle, BassDword, BassDword Position, void* User) {
  auto& Log = *static_cast<TSyncLog*>(User);
  if (std::this_thread::get_id() == Log.MainThread) Log.OffMainThread = false;
  const int Index = Log.Count.load();
  if (Index < kCapacity) {
    Log.Data[static_cast<std::size_t>(Index)].store(Position);
    Log.At[static_cast<std::size_t>(Index)].store(TSteadyClock::now().time_since_epoch().count());
    Log.Count.store(Index + 1);
  }
}

std::vector<std::uint32_t> TSyncLog::Seen() const {
  std::vector<std::uint32_t> Result;
  for (int I = 0; I < Count.load(); ++I) Result.push_back(Data[static_cast<std::size_t>(I)].load());
  return Result;
}

TSteadyClock::time_point TSyncLog::When(int Index) const {
  return TSteadyClock::time_point(TSteadyClock::duration(At[static_cast<std::size_t>(Index)].load()));
}

// Each notification gives its own estimate of row 0, and the least delayed wins: from FirstRow 0,
// arrivals at 1030, 1085 and 1160 ms give 1030, 1005 and 1000, so 1000. An empty log returns the
// largest time point.
TSteadyClock::time_point TSyncLog::RowZeroDue(int FirstRow) const {
  TSteadyClock::time_point Earliest = TSteadyClock::time_point::max();
  for (int I = 0; I < Count.load(); ++I) Earliest = std::min(Earliest, When(I) - (FirstRow + I) * TestModule::kRowTime);
  return Earliest;
}

// An N above kCapacity can only time out, because Count stops there.
bool TSyncLog::WaitFor(int N) const {
  for (auto Deadline = TSteadyClock::now() + std::chrono::seconds(60); Count.load() < N;) {
    if (TSteadyClock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void TStall::Proc(BassHandle, BassDword, BassDword, void* User) {
  auto& Stall = *static_cast<TStall*>(User);
  // Count goes up on every call but matches once; as the first call makes it 1, an AtNotification
  // of 0 never stalls.
  if (++Stall.Count != Stall.AtNotification) return;
  Stall.Began.store(TSteadyClock::now().time_since_epoch().count());
  std::this_thread::sleep_for(Stall.Length);
  // Done tests this value, so it is stored only after the sleep.
  Stall.Ended.store(TSteadyClock::now().time_since_epoch().count());
}

void TAudioLibraryTest::SetUp() {
  TScratchTest::SetUp();
  FHandle = OpenSharedLibrary(RealLibrary());
  ASSERT_NE(FHandle, nullptr) << SharedLibraryError();
  Bind(GetVersion, "BASS_GetVersion");
  Bind(Init, "BASS_Init");
  Bind(MusicLoad, "BASS_MusicLoad");
  Bind(ChannelPlay, "BASS_ChannelPlay");
  Bind(ChannelSetSync, "BASS_ChannelSetSync");
  Bind(MusicFree, "BASS_MusicFree");
  Bind(Free, "BASS_Free");
  Bind(GetPosition, "BASS_ChannelGetPosition");
  Bind(ErrorText, "Q9Audio_ErrorText");
}

void TAudioLibraryTest::TearDown() {
  // GoogleTest calls TearDown even when SetUp failed, so either pointer may still be null. Free is
  // code inside the library and has to run before the handle is closed.
  if (Free) Free();
  if (FHandle) CloseSharedLibrary(FHandle);
  TScratchTest::TearDown();
}

// T is deduced as the entry's function type from the member passed in. A missing name ends only
// this call, so SetUp goes on to report the others too.
template <typename T>
void TAudioLibraryTest::Bind(T*& Entry, const char* Name) {
  Entry = reinterpret_cast<T*>(LibraryEntry(FHandle, Name));
  ASSERT_NE(Entry, nullptr) << Name;
}

BassHandle TAudioLibraryTest::LoadTestModule(BassDword Freq) {
  // The member keeps the bytes alive after this returns; another load replaces them.
  FModule = TestModule::Bytes();
  return MusicLoad(kTrue, FModule.data(), 0, static_cast<BassDword>(FModule.size()), kBassMusicRampS, Freq);
}
