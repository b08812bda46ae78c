#include "shell/Main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "archive/KestrixDb.h"
#include "display/AsciiDraw.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"
#include "shell/Dynamic_Bass.h"
#include "shell/EmuTimers.h"
#include "shell/Globals.h"
#include "support/FakeDevice.h"

namespace {

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

void ExpectOpeningBanner(const std::vector<std::string>& L) {
  ASSERT_GE(L.size(), 10u);
  const std::string Rule(50, '-');
  EXPECT_EQ(L[0], "Quilmark Contest 9   -   Invitation Demo");
  EXPECT_EQ(L[1], "");
  EXPECT_EQ(L[3], Rule);
  EXPECT_EQ(L[6], "");
  EXPECT_EQ(L[8], Rule);
  EXPECT_EQ(L[9], "Loading content, please wait...");
  for (int I : {2, 4, 5, 7}) EXPECT_FALSE(L[static_cast<std::size_t>(I)].empty()) << I;
}

// The show needs the built archive in the current directory and plays its
// music silently.
class TInBuildDir {
public:
  TInBuildDir() : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(Q9_BINARY_DIR);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ~TInBuildDir() { std::filesystem::current_path(FOld); }

private:
  std::filesystem::path FOld;
};

// Escape after Frames queries.
TEscapeQuery EscapeAfter(int Frames) {
  return [Frames]() mutable { return --Frames <= 0; };
}

TEST(ProgramEntry, RunsTheShowUntilEscapeThenShowsTheClosingBannerOnTheMainScreen) {
  TInBuildDir InBuildDir;
  for (int Frames : {1, 3}) {
    TGlobals Globals;
    auto Log = std::make_shared<TDeviceLog>();
    std::ostringstream Out;
    std::size_t OutAtClose = 0;
    Console->SetDeviceOpener([&] {
      struct TWatched final : TConsoleDevice {
        TWatched(std::shared_ptr<TDeviceLog> L, std::ostringstream& O, std::size_t& At)
            : Inner(std::move(L)), Out(O), AtClose(At) {}
        ~TWatched() override { AtClose = Out.str().size(); }
        bool Present(const TCharInfo* Cells) override { return Inner.Present(Cells); }
        void SetTitle(const std::string& Text) override { Inner.SetTitle(Text); }
        void SetCursorVisible(bool Visible) override { Inner.SetCursorVisible(Visible); }
        TFakeDevice Inner;
        std::ostringstream& Out;
        std::size_t& AtClose;
      };
      return std::make_unique<TWatched>(Log, Out, OutAtClose);
    });

    EXPECT_EQ(ProgramEntry(Out, EscapeAfter(Frames)), kExitShown);
    UnloadBassLibrary();  // a process starts the audio library once

    const auto L = Lines(Out.str());
    ExpectOpeningBanner(L);
    ASSERT_EQ(L.size(), 20u);
    for (std::size_t I = 0; I < 9; ++I) EXPECT_EQ(L[10 + I], L[I]);
    EXPECT_EQ(L[19], "");
    EXPECT_EQ(Out.str().back(), '\n');
    std::size_t OpeningBytes = 0;
    for (std::size_t I = 0; I < 10; ++I) OpeningBytes += L[I].size() + 1;
    EXPECT_EQ(OutAtClose, OpeningBytes) << "the terminal must be let go before the closing banner";
    // Acquire's flush, one per frame, the blank one at shutdown.
    EXPECT_EQ(Log->Frames.size(), static_cast<std::size_t>(Frames) + 2);
    const std::string Title = Log->Calls[std::size_t{3}];
    EXPECT_EQ(Title.rfind("title:QUIL9 - ", 0), 0u) << Title;
    EXPECT_TRUE(Title.ends_with(" - alt+enter for fullscreen")) << Title;
  }
}

TEST(ProgramEntry, WithoutAConsoleReportsItAfterTheBannerAndStops) {
  TGlobals Globals;
  Console->SetDeviceOpener(NoDevice());
  std::ostringstream Out;
  int Queries = 0;
  EXPECT_EQ(ProgramEntry(Out, [&] { return ++Queries > 0; }), kExitFailed);
  const auto L = Lines(Out.str());
  ExpectOpeningBanner(L);
  ASSERT_EQ(L.size(), 11u);
  EXPECT_EQ(L[10], "quil9inv: failed acquiring Win32 console.");
  EXPECT_EQ(Queries, 0);
}

TEST(ProgramEntry, EveryFrameBlanksTheConsoleAndTicksAdvanceTheClock) {
  TGlobals Globals;
  auto Log = std::make_shared<TDeviceLog>();
  Console->SetDeviceOpener(FakeOpener(Log));
  ASSERT_TRUE(Console->Acquire());
  DisplaySurface->Clear(0xFFFFFFFF);  // the frame must clear it, or Convert paints this
  Console->SetCell(5, 5, 0xDB, 0x4F);
  DemoMain->Timer().Execute();
  const TCharInfo Shown = Log->Frames.back()[5 * 80 + 5];
  EXPECT_EQ(Shown.Char & 0xFF, 0x20);
  EXPECT_EQ(Shown.Attributes, 7);
  const std::int32_t Before = DemoClock.load();
  DemoMain->TickEvent(DemoMain->Timer());
  EXPECT_EQ(DemoClock.load(), Before + 1);
}

TEST(ProgramEntry, GlobalsLiveExactlyAsLongAsTheirOwner) {
  EXPECT_EQ(Console, nullptr);
  EXPECT_EQ(DemoMain, nullptr);
  {
    TGlobals Globals;
    EXPECT_NE(Console, nullptr);
    EXPECT_NE(DemoMain, nullptr);
    ASSERT_NE(AsciiDevice, nullptr);
    EXPECT_EQ(AsciiDevice->Surface().Width(), 80);
    EXPECT_EQ(MusicHandle, 0u);
    EXPECT_EQ(DemoMain->Timer().MaxFPS(), 80);
    EXPECT_EQ(DemoMain->Timer().Speed(), 50.0);
    EXPECT_TRUE(DemoMain->Timer().Enabled());
    // Run from the build tree with no archive in the working directory.
    // The same file however it is spelt (under wine the program sees Z:\...).
    EXPECT_TRUE(std::filesystem::equivalent(DemoMain->Archive().FileName(), Q9_BINARY_DIR "/quil9inv"))
        << DemoMain->Archive().FileName();
    EXPECT_EQ(DemoMain->Archive().OpenMode, opReadOnly);
  }
  EXPECT_EQ(Console, nullptr);
  EXPECT_EQ(DemoMain, nullptr);
  EXPECT_EQ(AsciiDevice, nullptr);
  EXPECT_EQ(DisplaySurface, nullptr);
}

TEST(FatalMessage, LetsTheTerminalGoThenWaitsForOneLine) {
  TGlobals Globals;
  auto Log = std::make_shared<TDeviceLog>();
  Console->SetDeviceOpener(FakeOpener(Log));
  ASSERT_TRUE(Console->Acquire());
  std::istringstream In("\nnot read\n");
  std::ostringstream Out;
  auto* OldIn = std::cin.rdbuf(In.rdbuf());
  auto* OldOut = std::cout.rdbuf(Out.rdbuf());
  FatalMessage("Failed to load ASCII conversion tables.");
  std::cin.rdbuf(OldIn);
  std::cout.rdbuf(OldOut);
  EXPECT_EQ(Out.str(), "Failed to load ASCII conversion tables.\nPress return key to exit.\n");
  EXPECT_EQ(Log->Calls.back(), "closed");
  std::string Rest;
  std::getline(In, Rest);
  EXPECT_EQ(Rest, "not read");
}

}  // namespace
