// What the five text scripts share: their colours, the colour pair their
// motions read while Setup lays texts out, and the table-driven Setup loop
// (each row one AddText, rows in drawing order, starts as musical positions).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "text/LetterScript.h"

namespace ScriptColors {
inline constexpr std::uint32_t kWhite = 0xFFFFFFFF;
inline constexpr std::uint32_t kRed = 0xFF0000FF;
inline constexpr std::uint32_t kGreen = 0xFF00FF00;
inline constexpr std::uint32_t kBlue = 0xFFFF0000;
inline constexpr std::uint32_t kYellow = 0xFF00FFFF;
inline constexpr std::uint32_t kCyan = 0xFFFFFF00;
inline constexpr std::uint32_t kMagenta = 0xFFFF00FF;
inline constexpr std::uint32_t kAmber = 0xFF00E0FF;
inline constexpr std::uint32_t kClear = 0x00000000;
}  // namespace ScriptColors

inline constexpr int kTextInterleave = -1;
inline constexpr double kTextScale = 1.0;

// A script whose motions colour their visible keys with a pair set per text.
class TColorPairScript : public TDemoScript {
public:
  void SetColors(std::uint32_t Top, std::uint32_t Bottom) {
    FTopColor = Top;
    FBottomColor = Bottom;
  }
  // The short scroll in the current pair; UserValue is its duration, based
  // at StartTime.
  void ShortScroll(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                   TLetterObject& L);

protected:
  std::uint32_t FTopColor = ScriptColors::kWhite;
  std::uint32_t FBottomColor = ScriptColors::kWhite;
};

// One AddText of a script S; Motion is the member that gives each letter its keys.
template <class S>
struct TScriptLine {
  using TMotion = void (S::*)(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                              TLetterObject& Letter);
  std::string_view Text;
  int Font = 0;
  int X = 0;
  int Y = 0;
  std::int32_t Order = 0;
  std::int32_t Row = 0;
  std::int32_t ExtraRows = 0;
  TMotion Motion = nullptr;
  std::int32_t UserValue = 0;
  std::uint32_t Top = ScriptColors::kWhite;
  std::uint32_t Bottom = ScriptColors::kWhite;
  int Interleave = kTextInterleave;
};

template <class S>
void AddScriptLines(S& Owner, std::span<const TScriptLine<S>> Lines) {
  for (const TScriptLine<S>& Line : Lines) {
    if constexpr (std::is_base_of_v<TColorPairScript, S>) Owner.SetColors(Line.Top, Line.Bottom);
    const auto Motion = Line.Motion;
    Owner.Script.AddText(std::string(Line.Text), Line.Font, Line.X, Line.Y, Line.Interleave, kTextScale, Line.UserValue,
                         Owner.RelativeTick(Line.Order, Line.Row, Line.ExtraRows),
                         [&Owner, Motion](std::int32_t U, std::int32_t T, std::int32_t I, const TPoint& P,
                                          TLetterObject& L) { (Owner.*Motion)(U, T, I, P, L); });
  }
}

// A line scrolling in from the right edge at one speed, a stop, a jump, and a
// fade out further left; the three offsets are where the stop, the jump and
// the fade end.
struct TScrollPath {
  int Stop, Jump, Gone;
};

// Scrolls enter just off the right edge of the 80-pixel screen.
inline constexpr int kScrollEntry = 80;

inline void AddScrollKeys(TLetterObject& L, TPoint P, std::int32_t Duration, std::uint32_t Top, std::uint32_t Bottom,
                          const TScrollPath& Path) {
  L.AddKey(0, OffsetPoint(P, kScrollEntry, 0), Top, Bottom, kTextScale, imLinear);
  L.AddKey(Duration + 50, OffsetPoint(P, Path.Stop, 0), Top, Bottom, kTextScale, imHold);
  L.AddKey(Duration + 80, OffsetPoint(P, Path.Jump, 0), Top, Bottom, kTextScale, imHold);
  L.AddKey(Duration + 120, OffsetPoint(P, Path.Gone, 0), ScriptColors::kClear, kTextScale, imLinear);
}

inline constexpr TScrollPath kShortScroll{-575, -625, -700};

inline void TColorPairScript::ShortScroll(std::int32_t UserValue, std::int32_t StartTime, std::int32_t, const TPoint& P,
                                          TLetterObject& L) {
  L.SetTimeOffset(StartTime);
  AddScrollKeys(L, P, UserValue, FTopColor, FBottomColor, kShortScroll);
}
