// Loading failures as the user meets them: the real program, started in a
// pseudo-terminal with a crafted archive in its current directory.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "parts/ContentMeshes.h"
#include "parts/DemoTypes.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProgram = Q9_BINARY_DIR "/bin/quil9inv";
const std::string kBuiltArchive = Q9_BINARY_DIR "/quil9inv";
constexpr auto kPatience = 30s;
constexpr const char* kPrompt = "Press return key to exit.";
constexpr char kEscape = 0x1B;
constexpr const char* kFrameStart = "\x1b[?2026h";
// A VT220 that knows synchronized update: asked for its attributes, then the mode.
constexpr std::string_view kAttributesQuery = "\x1b[c", kAttributesAnswer = "\x1b[?62c";
constexpr std::string_view kSyncQuery = "\x1b[?2026$p", kSyncAnswer = "\x1b[?2026;2$y";
// Acquiring the terminal shows one blank frame.
constexpr int kAcquireFrames = 1;

int Frames(const std::string& Output) {
  int N = 0;
  for (std::size_t At = Output.find(kFrameStart); At != std::string::npos; At = Output.find(kFrameStart, At + 1)) ++N;
  return N;
}

struct TRecord {
  std::string Key;
  std::uint16_t Type;
  std::vector<std::uint8_t> Data;
};
using TRecords = std::vector<TRecord>;

const TRecords& BuiltRecords() {
  static const TRecords Records = [] {
    TRecords R;
    TKXDb Archive;
    Archive.SetFileName(kBuiltArchive);
    Archive.OpenMode = opReadOnly;
    if (!Archive.Open()) return R;
    for (int I = 0; I < Archive.RecordCount(); ++I) {
      TRecord& Rec =
          R.emplace_back(TRecord{Archive.RecordKey(I), static_cast<std::uint16_t>(Archive.RecordType(I)), {}});
      if (Archive.ReadRecordAt(I, Rec.Data) != krOk) R.clear();
    }
    return R;
  }();
  return Records;
}

void Remove(TRecords& R, const std::string& Key) {
  std::erase_if(R, [&](const TRecord& Rec) { return Rec.Key == Key; });
}

TRecord& Find(TRecords& R, const std::string& Key) {
  for (TRecord& Rec : R)
    if (Rec.Key == Key) return Rec;
  throw std::runtime_error("no record " + Key);
}

// A directory of its own holding the archive quil9inv made of Records.
class TCraftedDir {
public:
  explicit TCraftedDir(const TRecords& Records)
      : FPath(fs::temp_directory_path() / ("q9load-" + std::to_string(getpid()) + "-" + std::to_string(++Serial))) {
    fs::create_directories(FPath);
    TKXDataWriter Writer;
    for (const TRecord& Rec : Records) Writer.Add(Rec.Key, Rec.Type, 0.0, Rec.Data);
    if (!Writer.SaveToFile((FPath / "quil9inv").string())) throw std::runtime_error("cannot write the archive");
  }
  ~TCraftedDir() { fs::remove_all(FPath); }
  const fs::path& Path() const { return FPath; }

private:
  static inline int Serial = 0;
  fs::path FPath;
};

struct TRun {
  int Status = -1;
  std::string Output;           // line ends as the program wrote them
  bool CookedAtPrompt = false;  // echo and line input back on while it waits
};

std::string WithoutReturns(std::string S) {
  std::erase(S, '\r');
  return S;
}

// Runs the program in Dir on a pseudo-terminal of 80 x 50. Answers the
// prompt with Enter; once the show draws, presses Escape.
TRun RunProgram(const fs::path& Dir, const std::string& Program = kProgram, const char* AudioDriver = "dummy") {
  TRun Run;
  winsize Size{50, 80, 0, 0};
  int Master = -1;
  const pid_t Child = forkpty(&Master, nullptr, nullptr, &Size);
  if (Child == 0) {
    if (chdir(Dir.c_str()) != 0) _exit(127);
    setenv("SDL_AUDIODRIVER", AudioDriver, 1);
    execl(Program.c_str(), Program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (Child < 0) return Run;
  bool Answered = false, Escaped = false;
  std::size_t Probed = 0;  // the output answered up to here
  const auto Deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < Deadline) {
    pollfd P{Master, POLLIN, 0};
    if (poll(&P, 1, 50) > 0) {
      char Buffer[65536];
      const ssize_t N = read(Master, Buffer, sizeof Buffer);
      if (N <= 0) break;  // the program has gone: EIO on the master
      Run.Output.append(Buffer, static_cast<std::size_t>(N));
    }
    // A terminal that knows synchronized update, so that it marks every frame.
    for (const auto& [Query, Reply] :
         {std::pair{kSyncQuery, kSyncAnswer}, std::pair{kAttributesQuery, kAttributesAnswer}}) {
      const std::size_t At = Run.Output.find(Query, Probed);
      if (At == std::string::npos) continue;
      Probed = At + Query.size();
      if (write(Master, Reply.data(), Reply.size()) != static_cast<ssize_t>(Reply.size())) break;
    }
    if (!Answered && WithoutReturns(Run.Output).find(std::string(kPrompt) + "\n") != std::string::npos) {
      termios Mode{};
      Run.CookedAtPrompt = tcgetattr(Master, &Mode) == 0 && (Mode.c_lflag & ECHO) && (Mode.c_lflag & ICANON);
      Answered = write(Master, "\n", 1) == 1;
    }
    if (!Escaped && Frames(Run.Output) > kAcquireFrames + 1) Escaped = write(Master, &kEscape, 1) == 1;
  }
  if (waitpid(Child, &Run.Status, WNOHANG) == 0) {
    kill(Child, SIGKILL);
    waitpid(Child, &Run.Status, 0);
  }
  close(Master);
  return Run;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> L;
  std::istringstream In(WithoutReturns(Text));
  for (std::string Line; std::getline(In, Line);) L.push_back(Line);
  return L;
}

class LoadingTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(BuiltRecords().size(), 22u) << "the content build must have run"; }
};

struct TCase {
  const char* Name;
  std::function<void(TRecords&)> Craft;
  const char* Message;  // null: loading succeeds and the show runs
};

const TCase kCases[] = {
    {"no refined table", [](TRecords& R) { Remove(R, "ascii-refined.data"); },
     "Failed to load ASCII conversion tables."},
    {"short basic table", [](TRecords& R) { Find(R, "ascii-basic.data").Data.pop_back(); },
     "Failed to load ASCII conversion tables."},
    {"no knot60.mesh", [](TRecords& R) { Remove(R, "knot60.mesh"); }, "Failed loading knot60.mesh"},
    {"a broken mesh", [](TRecords& R) { Find(R, "pinion40.mesh").Data.resize(6); }, "Failed loading pinion40.mesh"},
    {"no music", [](TRecords& R) { Remove(R, "quil9inv.it"); }, "Failed loading music file."},
    {"no font records", [](TRecords& R) { std::erase_if(R, [](const TRecord& Rec) { return Rec.Type == 3; }); },
     nullptr},
    {"a key in mixed case", [](TRecords& R) { Find(R, "torus60.mesh").Key = "ToRus60.MESH"; }, nullptr},
};

TEST_F(LoadingTest, EachFailureIsSaidOnceThenWaitsForEnterAndEndsWithOne) {
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Name);
    TRecords Records = BuiltRecords();
    C.Craft(Records);
    const TCraftedDir Dir(Records);
    const TRun Run = RunProgram(Dir.Path());
    ASSERT_TRUE(WIFEXITED(Run.Status)) << Run.Output;
    EXPECT_EQ(WEXITSTATUS(Run.Status), C.Message ? 1 : 0) << "a show that never ran is a failure";
    const std::string Text = WithoutReturns(Run.Output);
    if (C.Message) {
      // The message, the prompt, the echoed Enter, nothing after; before
      // them the terminal was given back: main screen, cursor shown.
      const std::string Tail = std::string(C.Message) + "\n" + kPrompt + "\n\n";
      ASSERT_GE(Text.size(), Tail.size());
      EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
      const std::string Before = Text.substr(0, Text.size() - Tail.size());
      EXPECT_GT(Before.rfind("\x1b[?1049l"), Before.rfind("\x1b[?1049h"));
      EXPECT_GT(Before.rfind("\x1b[?25h"), Before.rfind("\x1b[?25l"));
      for (const char* Sent : {"\x1b[?1049h", "\x1b[?1049l", "\x1b[?25h"})
        EXPECT_NE(Before.find(Sent), std::string::npos) << Sent + 1;
      EXPECT_TRUE(Run.CookedAtPrompt);
      EXPECT_EQ(Frames(Text), kAcquireFrames) << "no show after a failed load";
    } else {
      EXPECT_EQ(Text.find(kPrompt), std::string::npos);
      EXPECT_GT(Frames(Text), kAcquireFrames + 1) << "the show must have started";
      const auto L = Lines(Text);
      ASSERT_GE(L.size(), 2u);
      EXPECT_EQ(L[L.size() - 1], "");  // the closing banner and its empty line
      EXPECT_EQ(L[L.size() - 2], std::string(50, '-'));
    }
  }
}

// An archive that is no file, or no archive, fails the first step at once
// (a FIFO must not block the program): the tables' message, the wait, 1.
// The program runs from a folder of its own, with no build tree's archive
// beside it to fall back on.
TEST_F(LoadingTest, AnArchiveThatIsNoFileOrHasNoMagicFailsTheFirstStep) {
  const std::pair<const char*, std::function<void(const fs::path&)>> Cases[] = {
      {"a FIFO", [](const fs::path& P) { ASSERT_EQ(mkfifo(P.c_str(), 0600), 0); }},
      {"a directory", [](const fs::path& P) { fs::create_directory(P); }},
      {"zeros", [](const fs::path& P) { std::ofstream(P) << std::string(KXLayout::kHeaderSize, '\0'); }},
  };
  for (const auto& [Name, Make] : Cases) {
    SCOPED_TRACE(Name);
    const TCraftedDir Dir(BuiltRecords());
    const fs::path Program = Dir.Path() / "bin" / "quil9inv", Work = Dir.Path() / "work";
    fs::create_directories(Program.parent_path());
    fs::create_directories(Work);
    fs::copy_file(kProgram, Program);
    fs::remove(Dir.Path() / "quil9inv");
    Make(Work / "quil9inv");
    const TRun Run = RunProgram(Work, Program);
    ASSERT_TRUE(WIFEXITED(Run.Status)) << "still waiting: " << Run.Output;
    EXPECT_EQ(WEXITSTATUS(Run.Status), 1);
    const std::string Tail = std::string("Failed to load ASCII conversion tables.\n") + kPrompt + "\n\n";
    const std::string Text = WithoutReturns(Run.Output);
    ASSERT_GE(Text.size(), Tail.size());
    EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
  }
}

// No sound device: the audio failure is said, waited on, and ends with 1.
TEST_F(LoadingTest, AnAudioFailureIsSaidThenWaitsForEnterAndEndsWithOne) {
  const TCraftedDir Dir(BuiltRecords());
  const TRun Run = RunProgram(Dir.Path(), kProgram, "q9-no-such-driver");
  ASSERT_TRUE(WIFEXITED(Run.Status)) << Run.Output;
  EXPECT_EQ(WEXITSTATUS(Run.Status), 1);
  const std::string Tail =
      std::string("Failed to initialize audio settings in BASS.DLL. Try running this application again.\n") + kPrompt +
      "\n\n";
  const std::string Text = WithoutReturns(Run.Output);
  ASSERT_GE(Text.size(), Tail.size());
  EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
}

// In process, where the mesh library can be seen: the meshes before the
// missing one are loaded, none after; the mixed-case key is found.
class LoadContentTest : public LoadingTest {
protected:
  bool Load(const TRecords& Records, std::string& Said) {
    const TCraftedDir Dir(Records);
    DemoMain->Archive().SetFileName((Dir.Path() / "quil9inv").string());
    std::istringstream In("\n");
    std::ostringstream Out;
    auto* OldIn = std::cin.rdbuf(In.rdbuf());
    auto* OldOut = std::cout.rdbuf(Out.rdbuf());
    const bool Loaded = DemoMain->LoadContent();
    std::cin.rdbuf(OldIn);
    std::cout.rdbuf(OldOut);
    DemoMain->FreeMusic();
    UnloadBassLibrary();
    Said = Out.str();
    return Loaded;
  }
  void SetUp() override {
    LoadingTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  TGlobals Globals;
};

TEST_F(LoadContentTest, StopsAtTheFirstMissingMeshWithTheOnesBeforeItLoaded) {
  TRecords Records = BuiltRecords();
  Remove(Records, "knot60.mesh");
  std::string Said;
  EXPECT_FALSE(Load(Records, Said));
  EXPECT_EQ(Said, "Failed loading knot60.mesh\nPress return key to exit.\n");
  EXPECT_EQ(FluxMeshes->Count(), 9);
}

TEST_F(LoadContentTest, AMixedCaseKeyIsFoundAndAllSixteenMeshesLoad) {
  TRecords Records = BuiltRecords();
  Find(Records, "torus60.mesh").Key = "TORUS60.Mesh";
  std::string Said;
  EXPECT_TRUE(Load(Records, Said));
  EXPECT_EQ(Said, "");
  ASSERT_EQ(FluxMeshes->Count(), kMeshCount);
  EXPECT_GT(FluxMeshes->Items(static_cast<int>(TMeshIndex::Torus))->Vertices.Count(), 0);
}

TEST_F(LoadContentTest, TablesFailBeforeTheAudioLibraryIsTouched) {
  TRecords Records = BuiltRecords();
  Remove(Records, "ascii-refined.data");
  std::string Said;
  EXPECT_FALSE(Load(Records, Said));
  EXPECT_EQ(Said, "Failed to load ASCII conversion tables.\nPress return key to exit.\n");
  EXPECT_FALSE(BassLibraryLoaded());
  EXPECT_EQ(FluxMeshes->Count(), 0);
}

}  // namespace
