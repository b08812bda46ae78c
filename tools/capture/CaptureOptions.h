// The capture tool's command line: what to render (single ticks or a run of
// frames) and where to. Parsing never exits; it throws TUsageError with a
// message that names the offending argument.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "parts/DemoTypes.h"

struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TCaptureOptions {
  std::string Archive;  // empty: look in the usual places
  std::vector<std::int32_t> Ticks;
  std::string PngDir, AnsiDir, FramesDir, WavFile;
  int Fps = 50;
  std::int32_t From = 0;
  std::int32_t To = kShowTicks;
  int Scale = 1;
};

// The help text, with the tool called Name.
std::string CaptureUsage(const std::string& Name);

TCaptureOptions ParseCaptureOptions(const std::vector<std::string>& Args);

// Frame K of a run shows the clock at From + K * 50 / Fps ticks (rounded
// down), as the show would at that moment.
std::int32_t FrameTick(const TCaptureOptions& Options, std::int64_t Frame);
std::int64_t FrameCount(const TCaptureOptions& Options);
