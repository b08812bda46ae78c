#include "parts/DemoFrame.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/AsciiDraw.h"
#include "display/Consoles.h"
#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"
#include "shell/Globals.h"

namespace {

// Lights one display pixel while its window holds the clock.
class TDotPart : public TDemoPart {
public:
  TDotPart(int X, int Y, std::int32_t Start, std::int32_t End) : FX(X), FY(Y) {
    StartTick = Start;
    EndTick = End;
  }
  void Render(std::int32_t) override { DisplaySurface->ScanLine(FY)[FX] = 0xFFFFFFFFu; }

private:
  int FX, FY;
};

bool Blank(int X, int Y) {
  const TCharInfo& Cell = Console->Cells()[Y * kConsoleWidth + X];
  return (Cell.Char & 0xFF) == kBlankGlyph && Cell.Attributes == kBlankAttr;
}

TEST(Globals, WireTheDisplaySurfaceAndStartTheClockAtZero) {
  DemoClock.store(1234);
  {
    TGlobals Globals;
    EXPECT_EQ(DemoClock.load(), 0);
    ASSERT_NE(AsciiDevice, nullptr);
    EXPECT_EQ(DisplaySurface, &AsciiDevice->Surface());
    EXPECT_EQ(DisplaySurface->Width(), kConsoleWidth);
    EXPECT_EQ(DisplaySurface->Height(), kConsoleHeight);
    DemoClock.store(99);
  }
  EXPECT_EQ(DemoClock.load(), 0);
  EXPECT_EQ(DisplaySurface, nullptr);
  EXPECT_EQ(AsciiDevice, nullptr);
  EXPECT_EQ(Console, nullptr);
}

// Blanks what the last frame left in the cells and on the surface, draws
// only the parts at the clock and converts their pixels into the console.
TEST(DrawFrame, BlanksThenDrawsThePartsAtTheClockIntoTheConsole) {
  TGlobals Globals;
  Parts->Add(std::make_unique<TDotPart>(3, 2, 0, 10));
  Parts->Add(std::make_unique<TDotPart>(70, 40, 20, 30));
  Console->SetCell(10, 10, 0xDB, 0x4F);
  DisplaySurface->ScanLine(45)[60] = 0xFFFFFFFFu;

  DemoClock.store(5);
  DrawFrame();
  EXPECT_FALSE(Blank(3, 2));
  EXPECT_TRUE(Blank(70, 40));
  EXPECT_TRUE(Blank(10, 10));
  EXPECT_TRUE(Blank(60, 45));

  DemoClock.store(25);
  DrawFrame();
  EXPECT_TRUE(Blank(3, 2));
  EXPECT_FALSE(Blank(70, 40));
}

}  // namespace
