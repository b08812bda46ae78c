#include "capture/CaptureOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureOptions, ReadsTicksOutputsAndSpans) {
  const auto O = ParseCaptureOptions({"--ticks", "8960,0,2048", "--png", "p", "--ansi", "a", "--scale", "3"});
  EXPECT_EQ(O.Ticks, (std::vector<std::int32_t>{8960, 0, 2048}));
  EXPECT_EQ(O.PngDir, "p");
  EXPECT_EQ(O.AnsiDir, "a");
  EXPECT_EQ(O.Scale, 3);
  const auto F =
      ParseCaptureOptions({"--frames", "f", "--wav", "w.wav", "--fps", "25", "--from", "100", "--to", "200"});
  EXPECT_EQ(F.FramesDir, "f");
  EXPECT_EQ(F.WavFile, "w.wav");
  EXPECT_EQ(F.Fps, 25);
  EXPECT_EQ(F.From, 100);
  EXPECT_EQ(F.To, 200);
}

TEST(CaptureOptions, RefusesBadCommandLinesNamingTheArgument) {
  // Says need only occur somewhere in the message. 2147483648 is one past the signed 32-bit
  // maximum, while 2147483647 still fits and has to fail on the range.
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } Cases[] = {
      {{}, "nothing to write"},
      {{"--ticks", "1,,2", "--png", "p"}, "--ticks"},
      {{"--ticks", "1x", "--png", "p"}, "'1x'"},
      {{"--ticks", "2147483648", "--png", "p"}, "--ticks"},
      {{"--ticks", "-1", "--png", "p"}, "from 0 to 8960, not '-1'"},
      {{"--ticks", "8961", "--ansi", "a"}, "from 0 to 8960, not '8961'"},
      {{"--ticks", " 5", "--ansi", "a"}, "--ticks"},
      {{"--wav", "w", "--from", "0", "--to", "2147483647"}, "--to needs a whole number from 0 to 8960"},
      {{"--wav", "w", "--from", "+1"}, "--from"},
      {{"--frames", "f", "--fps", "25fps"}, "--fps"},
      {{"--png", "p"}, "need --ticks"},
      {{"--ticks", "5"}, "needs --png or --ansi"},
      {{"--frames", "f", "--fps", "0"}, "--fps"},
      {{"--frames", "f", "--from", "10", "--to", "9"}, "--to"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frame", "f"}, "unknown argument '--frame'"},
      {{"--wav", "w", "--scale", "9"}, "--scale"},
  };
  for (const auto& C : Cases) {
    try {
      ParseCaptureOptions(C.Args);
      // Reached only if nothing was thrown; the failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted: " << ::testing::PrintToString(C.Args);
    } catch (const TUsageError& E) {
      EXPECT_NE(std::string(E.what()).find(C.Says), std::string::npos) << E.what();
    }
  }
}

TEST(CaptureOptions, FramesStepTheClockAtTheFrameRate) {
  TCaptureOptions O;
  O.From = 10;
  O.To = 20;
  O.Fps = 50;
  EXPECT_EQ(FrameCount(O), 11);
  EXPECT_EQ(FrameTick(O, 10), 20);
  O.Fps = 30;  // 5 ticks every 3 frames
  EXPECT_EQ(FrameCount(O), 7);
  // Fractions of a tick are dropped: frame 1 lies at 10 + 5/3 = 11.67, giving 11, and frame 2 at
  // 13.33, giving 13.
  EXPECT_EQ(FrameTick(O, 1), 11);
  EXPECT_EQ(FrameTick(O, 2), 13);
  EXPECT_EQ(FrameTick(O, 6), 20);
  O.Fps = 100;
  // Half a tick per frame: 20 steps cover the ten ticks, and the frame at To itself makes 21.
  EXPECT_EQ(FrameCount(O), 21);
  EXPECT_EQ(FrameTick(O, 1), 10);
}

}  // namespace
