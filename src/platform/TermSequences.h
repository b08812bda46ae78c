// The control sequences the show sends to a terminal to take its screen and
// give it back, for every terminal device (native and web).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace termseq {

// Parts joined at compile time into one NUL-ended array, written with one call.
template <std::size_t... N>
constexpr auto Join(const char (&... Parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> Out{};
  std::size_t At = 0;
  (
      [&](const char* Part, std::size_t Length) {
        for (std::size_t I = 0; I + 1 < Length; ++I) Out[At++] = Part[I];
      }(Parts, N),
      ...);
  return Out;
}

template <std::size_t N>
constexpr std::string_view View(const std::array<char, N>& Text) {
  return {Text.data(), N - 1};
}

inline constexpr char kAltScreenOn[] = "\x1b[?1049h";
inline constexpr char kAltScreenOff[] = "\x1b[?1049l";
inline constexpr char kAutowrapOff[] = "\x1b[?7l";  // a cell in the last column must never scroll
inline constexpr char kAutowrapOn[] = "\x1b[?7h";
inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
inline constexpr char kPlainColors[] = "\x1b[0m";
// A terminal that keeps no alternate screen (GNU screen's stock settings)
// would keep the picture over the shell.
inline constexpr char kClearScreen[] = "\x1b[H\x1b[2J";
// Closes the synchronized update a cut frame left open.
inline constexpr char kSyncEnd[] = "\x1b[?2026l";
// Cancels (ECMA-48 CAN) a sequence or character a cut frame left open.
inline constexpr char kCancel[] = "\x18";
inline constexpr char kTitlePush[] = "\x1b[22;0t";
inline constexpr char kTitlePop[] = "\x1b[23;0t";
// OSC 104: every palette entry back to the terminal's own.
inline constexpr char kPaletteReset[] = "\x1b]104\x1b\\";

// Alternate screen, no autowrap, cursor hidden with the switch: a cursor
// blinking through the start-up queries would be the first thing seen.
inline constexpr auto kEnter = Join(kAltScreenOn, kAutowrapOff, kHideCursor);
inline constexpr auto kLeave = Join(kPlainColors, kClearScreen, kAutowrapOn, kShowCursor, kAltScreenOff);

}  // namespace termseq
