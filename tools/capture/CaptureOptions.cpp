#include "capture/CaptureOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const char* const kCaptureUsage =
    "usage: capture [--archive FILE] [--scale N] OUTPUT...\n"
    "  --ticks T1,T2,... --png DIR   the cells at each tick as PNG pictures\n"
    "  --ticks T1,T2,... --ansi DIR  the same as text with 24-bit colour escapes\n"
    "  --frames DIR [--fps 50] [--from T] [--to T]\n"
    "                                every frame in sequence, as DIR/frame_000000.png ...\n"
    "  --wav FILE [--from T] [--to T] the music over the same span (44.1 kHz stereo)\n"
    "Ticks are demo ticks: 4 per row, 256 per order, 50 per second.\n"
    "The archive is the demo's: ./quil9inv, else the build tree's, else the installed one.\n";

namespace {

constexpr int kTickRate = 50;
constexpr int kMaxFps = 1000;
constexpr int kMaxScale = 8;

long long ParseInteger(const std::string& Text, const std::string& What, long long Low, long long High) {
  errno = 0;
  char* End = nullptr;
  const long long Value = Text.empty() ? 0 : std::strtoll(Text.c_str(), &End, 10);
  if (Text.empty() || *End != '\0' || errno != 0 || Value < Low || Value > High)
    throw TUsageError(What + " needs a whole number from " + std::to_string(Low) + " to " + std::to_string(High) +
                      ", not '" + Text + "'");
  return Value;
}

std::int32_t ParseTick(const std::string& Text, const std::string& What) {
  return static_cast<std::int32_t>(ParseInteger(Text, What, INT32_MIN, INT32_MAX));
}

std::vector<std::int32_t> ParseTicks(const std::string& Text) {
  std::vector<std::int32_t> Ticks;
  std::size_t Start = 0;
  while (true) {
    const std::size_t Comma = Text.find(',', Start);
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
    auto Value = [&]() -> const std::string& {
      if (I + 1 >= Args.size()) throw TUsageError(Arg + " needs a value");
      return Args[++I];
    };
    if (Arg == "--ticks") {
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
      O.Fps = static_cast<int>(ParseInteger(Value(), "--fps", 1, kMaxFps));
    } else if (Arg == "--from") {
      O.From = ParseTick(Value(), "--from");
    } else if (Arg == "--to") {
      O.To = ParseTick(Value(), "--to");
    } else if (Arg == "--scale") {
      O.Scale = static_cast<int>(ParseInteger(Value(), "--scale", 1, kMaxScale));
    } else if (Arg == "--archive") {
      O.Archive = Value();
    } else {
      throw TUsageError("unknown argument '" + Arg + "'");
    }
  }
  const bool Single = !O.PngDir.empty() || !O.AnsiDir.empty();
  if (Single && !HasTicks) throw TUsageError("--png and --ansi need --ticks");
  if (HasTicks && !Single) throw TUsageError("--ticks needs --png or --ansi");
  if (!Single && O.FramesDir.empty() && O.WavFile.empty()) throw TUsageError("nothing to write");
  if (O.To < O.From) throw TUsageError("--to must not come before --from");
  return O;
}

std::int32_t FrameTick(const TCaptureOptions& Options, std::int64_t Frame) {
  return static_cast<std::int32_t>(Options.From + Frame * kTickRate / Options.Fps);
}

std::int64_t FrameCount(const TCaptureOptions& Options) {
  return (static_cast<std::int64_t>(Options.To) - Options.From) * Options.Fps / kTickRate + 1;
}
