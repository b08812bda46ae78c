#include "display/Consoles.h"

#include <gtest/gtest.h>

#include "platform/ProgramPath.h"
#include "support/FakeDevice.h"

namespace {

using Calls = std::vector<std::string>;

TEST(Console, AcquireHidesCursorTitlesWithProgramPathAndShowsBlankCells) {
  auto Log = std::make_shared<TDeviceLog>();
  TConsole C;
  C.SetDeviceOpener(FakeOpener(Log));
  ASSERT_TRUE(C.Acquire());
  EXPECT_EQ(Log->Calls, (Calls{"cursor:off", "title:" + ProgramPath(), "present"}));
  EXPECT_EQ(C.Title(), ProgramPath());
  for (const TCharInfo& Cell : Log->Frames[0]) {
    ASSERT_EQ(Cell.Char & 0xFF, 0x20);
    ASSERT_EQ(Cell.Attributes, 7);
  }
}

TEST(Console, FailedAcquireLeavesAConsoleThatShowsNothingAndDiesQuietly) {
  auto C = std::make_unique<TConsole>();
  C->SetDeviceOpener(NoDevice());
  EXPECT_FALSE(C->Acquire());
  EXPECT_FALSE(C->Flush());
  C->SetTitle("kept");
  EXPECT_EQ(C->Title(), "kept");
  C.reset();
}

TEST(Console, SetCellAndClearTouchOnlyTheirBytes) {
  TConsole C;
  C.Cells()[0].Char = 0xAB00;
  C.SetCell(0, 0, 0xDB, 0x1E);
  C.SetCell(79, 49, 0x0A, 0xF1);
  C.SetCell(1, 2, 0x41, 0x23);
  EXPECT_EQ(C.Cells()[0].Char, 0xABDB);
  EXPECT_EQ(C.Cells()[0].Attributes, 0x1E);
  EXPECT_EQ(C.Cells()[kConsoleCells - 1].Char, 0x0A);
  EXPECT_EQ(C.Cells()[kConsoleCells - 1].Attributes, 0xF1);
  EXPECT_EQ(C.Cells()[2 * 80 + 1].Char, 0x41);  // row-major
  C.Clear();
  EXPECT_EQ(C.Cells()[0].Char, 0xAB20);  // the upper byte stays
  for (int I = 0; I < kConsoleCells; ++I) {
    ASSERT_EQ(C.Cells()[I].Char & 0xFF, 0x20) << I;
    ASSERT_EQ(C.Cells()[I].Attributes, 7) << I;
  }
}

TEST(Console, FlushShowsTheBufferAndReleaseEndsShowing) {
  auto Log = std::make_shared<TDeviceLog>();
  TConsole C;
  C.SetDeviceOpener(FakeOpener(Log));
  ASSERT_TRUE(C.Acquire());
  C.SetCell(3, 1, 0x02, 0x4E);
  EXPECT_TRUE(C.Flush());
  ASSERT_EQ(Log->Frames.size(), 2u);
  EXPECT_EQ(Log->Frames[1][83].Char, 0x02);
  EXPECT_EQ(Log->Frames[1][83].Attributes, 0x4E);
  C.Release();
  EXPECT_EQ(Log->Calls.back(), "closed");
  EXPECT_FALSE(C.Flush());
  EXPECT_EQ(Log->Frames.size(), 2u);
}

TEST(Console, AcquiringAgainGivesTheFirstTerminalBackFirst) {
  auto Log = std::make_shared<TDeviceLog>();
  TConsole C;
  int Opened = 0;
  C.SetDeviceOpener([&] {
    Log->Calls.push_back("open");
    ++Opened;
    return std::make_unique<TFakeDevice>(Log);
  });
  ASSERT_TRUE(C.Acquire());
  Log->Calls.clear();
  ASSERT_TRUE(C.Acquire());
  ASSERT_GE(Log->Calls.size(), 2u);
  EXPECT_EQ(Log->Calls[0], "closed");
  EXPECT_EQ(Log->Calls[1], "open");
  EXPECT_EQ(Opened, 2);
}

TEST(Console, DestructionShowsTheCursorBeforeLettingTheTerminalGo) {
  auto Log = std::make_shared<TDeviceLog>();
  {
    TConsole C;
    C.SetDeviceOpener(FakeOpener(Log));
    ASSERT_TRUE(C.Acquire());
    Log->Calls.clear();
  }
  EXPECT_EQ(Log->Calls, (Calls{"cursor:on", "closed"}));
}

}  // namespace
