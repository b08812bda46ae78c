#include "capture/CaptureOptions.h"

#include "common/ToolArgs.h"
#include "parts/DemoTypes.h"

std::string CaptureUsage(const std::string& Name) {
  return WithRunName(
      "usage: capture [--archive FILE] [--scale N] OUTPUT...\n"
      "Renders the show without a terminal or sound device, exactly as the demo draws it.\n"
      "  --ticks T1,T2,... --png DIR   the cells at each tick as PNG pictures\n"
      "  --ticks T1,T2,... --ansi DIR  the same as text with 24-bit colour escapes\n"
      "  --frames DIR [--fps 50] [--from T] [--to T]\n"
      "                                every frame in sequence, as DIR/frame_000000.png ...\n"
      "  --wav FILE [--from T] [--to T] the music over the same span (44.1 kHz stereo)\n"
      "  --scale N                     pixels per font pixel in pictures, 1 to 8 (default 1)\n"
      "  --fps N                       frames a second, 1 to 1000 (default 50)\n"
      "  --archive FILE                the content archive\n"
      "Ticks are demo ticks: 4 per row, 256 per order, 50 per second. The show is\n"
      "" + ShowLengthText() +
          " of music; its scenes end at tick 8960 and the\n"
          "rest is black. Every tick is from 0 to 8960, and --from and --to default to\n"
          "the scenes.\n"
          "The archive is the demo's: ./quil9inv, else the build tree's, else the installed one.\n"
          "Files are written whole or not at all. Exit status: 0 success, 1 a failure,\n"
          "2 a usage error.\n",
      "capture", Name);
}

static_assert(kShowTicks == 8960, "the usage text states the show's length");

namespace {

constexpr int kTickRate = 50;
constexpr int kMaxFps = 1000;
constexpr int kMaxScale = 8;

std::int64_t ParseNumber(const std::string& Text, const std::string& What, std::int64_t Low, std::int64_t High) {
  if (const auto Value = ParseWholeNumber(Text, Low, High)) return *Value;
  throw TUsageError(WholeNumberReason(What, Low, High, Text));
}

// The upper bound kShowTicks is itself a valid tick, and the range check makes the narrowing cast
// lossless.
std::int32_t ParseTick(const std::string& Text, const std::string& What) {
  return static_cast<std::int32_t>(ParseNumber(Text, What, 0, kShowTicks));
}

// Splits at commas and keeps the order and any repeats, so "128,0,128" yields three entries.
std::vector<std::int32_t> ParseTicks(const std::string& Text) {
  std::vector<std::int32_t> Ticks;
  std::size_t Start = 0;
  while (true) {
    const std::size_t Comma = Text.find(',', Start);
    // Without a further comma the length is huge, and substr cuts it to the rest of the text.
    Ticks.push_back(ParseTick(Text.substr(Start, Comma - Start), "--ticks"));
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  return Ticks;
}

}  // namespace

TCaptureOptions ParseCaptureOptions(const std::vector<std::string>& Args) {
  TCaptureOptions O;
  bool HasTicks = false;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    // Takes the following argument and moves the loop past it, whatever it looks like, even if it
    // starts with a dash. Call it once per option.
    auto Value = [&]() -> const std::string& {
      if (I + 1 >= Args.size()) throw TUsageError(Arg + " needs a value");
      return Args[++I];
    };
    if (Arg == "--ticks") {
      // A second --ticks replaces the first list instead of adding to it.
      O.Ticks = ParseTicks(Value());
      HasTicks = true;
    } else if (Arg == "--png") {
      O.PngDir = Value();
    } else if (Arg == "--ansi") {
      O.AnsiDir = Value();
    } else if (Arg == "--frames") {
      O.FramesDir = Value();
    } else if (Arg == "--wav") {
      O.WavFile = Value();
    } else if (Arg == "--fps") {
      O.Fps = static_cast<int>(ParseNumber(Value(), "--fps", 1, kMaxFps));
    } else if (Arg == "--from") {
      O.From = ParseTick(Value(), "--from");
    } else if (Arg == "--to") {
      O.To = ParseTick(Value(), "--to");
    } else if (Arg == "--scale") {
      O.Scale = static_cast<int>(ParseNumber(Value(), "--scale", 1, kMaxScale));
    } else if (Arg == "--archive") {
      O.Archive = Value();
    } else {
      throw TUsageError("unknown argument '" + Arg + "'");
    }
  }
  // An empty directory name counts as not given.
  const bool Single = !O.PngDir.empty() || !O.AnsiDir.empty();
  if (Single && !HasTicks) throw TUsageError("--png and --ansi need --ticks");
  if (HasTicks && !Single) throw TUsageError("--ticks needs --png or --ansi");
  if (!Single && O.FramesDir.empty() && O.WavFile.empty()) throw TUsageError("nothing to write");
  // Equal ends are allowed and give a single frame.
  if (O.To < O.From) throw TUsageError("--to must not come before --from");
  return O;
}

// Multiplying before dividing, in 64 bits, keeps rounding from piling up: at 30 frames a second
// frame 2 is 100 / 30 = 3 ticks after From, not 2.
std::int32_t FrameTick(const TCaptureOptions& Options, std::int64_t Frame) {
  return static_cast<std::int32_t>(Options.From + Frame * kTickRate / Options.Fps);
}

// Both ends count, hence the one added. The whole show at 30 frames a second has 8960 * 30 / 50 +
// 1 = 5377 frames, and the last, 5376, lands on tick 8960. Rounding down keeps the last frame from
// passing To.
std::int64_t FrameCount(const TCaptureOptions& Options) {
  return (static_cast<std::int64_t>(Options.To) - Options.From) * Options.Fps / kTickRate + 1;
}
