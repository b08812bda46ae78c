#include "platform/TermProbe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ConsoleCells.h"
#include "platform/TermInfo.h"
#include "platform/TermSequences.h"

namespace {

constexpr char kAskCellSize[] = "\x1b[16t";      // -> CSI 6 ; height ; width t
constexpr char kAskAreaSize[] = "\x1b[14t";      // -> CSI 4 ; height ; width t (pixels)
constexpr char kAskTextSize[] = "\x1b[18t";      // -> CSI 8 ; rows ; columns t
constexpr char kAskSyncMode[] = "\x1b[?2026$p";  // -> CSI ? 2026 ; Ps $ y
constexpr char kAskAttributes[] = "\x1b[c";      // -> CSI ? ... c
// Sets a test colour, asks for the SGR state (DECRQSS), then resets: a
// terminal with 24-bit colour reports the colour back.
constexpr char kAskTrueColor[] = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
constexpr int kTestColor[] = {1, 2, 3};
constexpr std::string_view kPaletteReply = "4;";
// "rgb:" and up to four hex digits a channel: longer or odder answers are
// not taken.
constexpr std::size_t kMaxRgbText = 4 + 3 * 4 + 2;
constexpr int kPaletteEntries = 16;

constexpr int kAreaSizeReply = 4, kCellSizeReply = 6, kTextSizeReply = 8;
constexpr std::string_view kSyncModeReply = "?2026;";
// DECRPM: 1 set, 2 reset, 3 permanently set, 4 permanently reset, 0 unknown;
// only a mode that can change is worth the wrapper.
constexpr int kModeSet = 1, kModeReset = 2;
constexpr int kVt220Level = 62;

constexpr double kMinSquareAspect = 1.6, kMaxSquareAspect = 2.6;
constexpr int kCellsWide = 2;

// Parameters split at ';' and ':'; an empty one is -1.
std::vector<int> Parameters(std::string_view Body) {
  std::vector<int> Out;
  int Value = -1;
  for (char C : Body) {
    if (C >= '0' && C <= '9') {
      Value = (Value < 0 ? 0 : Value) * 10 + (C - '0');
      // Capped after each digit, so the next step reaches at most 10485769 and a long run of
      // digits cannot overflow.
      if (Value > 1 << 20) Value = 1 << 20;
    } else if (C == ';' || C == ':') {
      Out.push_back(Value);
      Value = -1;
    } else {
      break;
    }
  }
  // Pushed even when no digit came, so the list is never empty and TakeReply may read P[0] for an
  // empty body.
  Out.push_back(Value);
  return Out;
}

// A DECRQSS answer for SGR ("1$r" or "0$r", then the SGR parameters and 'm')
// that carries the test colour: 38;2;R;G;B, or 38:2:[colour space]:R:G:B.
bool CarriesTestColor(std::string_view Body) {
  const std::size_t At = Body.find("$r");
  if (At == std::string_view::npos || !Body.ends_with('m')) return false;
  const std::vector<int> P = Parameters(Body.substr(At + 2));
  for (std::size_t I = 0; I + 4 < P.size(); ++I) {
    if (P[I] != 38 || P[I + 1] != 2) continue;
    for (std::size_t From : {I + 2, I + 3})
      if (From + 2 < P.size() && P[From] == kTestColor[0] && P[From + 1] == kTestColor[1] &&
          P[From + 2] == kTestColor[2])
        return true;
  }
  return false;
}

bool IsRgbText(std::string_view Rgb) {
  if (!Rgb.starts_with("rgb:") || Rgb.size() > kMaxRgbText) return false;
  int Channels = 1, Digits = 0;
  for (char C : Rgb.substr(4)) {
    if (C == '/') {
      if (Digits == 0) return false;
      ++Channels;
      Digits = 0;
    } else if (std::isxdigit(static_cast<unsigned char>(C))) {
      if (++Digits > 4) return false;
    } else {
      return false;
    }
  }
  return Channels == 3 && Digits > 0;
}

// "4;N;rgb:R/G/B" for an entry of the 16.
void TakePaletteEntry(TTermFacts& Facts, std::string_view Body) {
  if (!Body.starts_with(kPaletteReply)) return;
  Body.remove_prefix(kPaletteReply.size());
  const std::size_t Semicolon = Body.find(';');
  if (Semicolon == std::string_view::npos || Semicolon == 0 || Semicolon > 2) return;
  int Index = 0;
  for (char C : Body.substr(0, Semicolon)) {
    if (C < '0' || C > '9') return;
    Index = Index * 10 + (C - '0');
  }
  const std::string_view Rgb = Body.substr(Semicolon + 1);
  if (Index < kPaletteEntries && IsRgbText(Rgb)) Facts.Palette[static_cast<std::size_t>(Index)] = Rgb;
}

std::string PaletteEntry(int Index, std::string_view Rgb) {
  return "\x1b]4;" + std::to_string(Index) + ";" + std::string(Rgb) + "\x1b\\";
}

bool Fits(const TTermFacts& Facts) {
  // An unknown size never fits, which also guards the division. A cell 9 wide and 18 high gives
  // 2.0 and fits; 10 by 15 gives 1.5 and does not.
  if (Facts.CellWidth <= 0 || Facts.CellHeight <= 0) return false;
  const double Aspect = static_cast<double>(Facts.CellHeight) / Facts.CellWidth;
  return Aspect >= kMinSquareAspect && Aspect <= kMaxSquareAspect;
}

}  // namespace

TTermFacts FactsFrom(const TTermKnown& Known) {
  TTermFacts Facts;
  Facts.CellWidth = Known.CellWidth;
  Facts.CellHeight = Known.CellHeight;
  Facts.Columns = Known.Columns;
  Facts.Rows = Known.Rows;
  Facts.TrueColor = Known.TrueColor;
  Facts.Repeat = Known.Repeat;
  return Facts;
}

std::string FirstQueries(const TTermKnown& Known) {
  std::string Q;
  if (Known.CellWidth <= 0 || Known.CellHeight <= 0) Q += std::string(kAskCellSize) + kAskAreaSize;
  if (Known.Columns <= 0 || Known.Rows <= 0) Q += kAskTextSize;
  if (Known.AskPalette)
    for (int I = 0; I < kPaletteEntries; ++I) Q += PaletteEntry(I, "?");
  return Q + kAskAttributes;
}

std::string SecondQueries(const TTermKnown& Known, const TTermFacts& Facts) {
  // Level is still 0 when no attributes reply came, so silence ends here too.
  if (Facts.Level < kVt220Level) return {};
  std::string Q;
  if (!Known.TrueColor && Known.AskColor) Q += kAskTrueColor;
  return Q + kAskSyncMode + kAskAttributes;
}

void SettleCellSize(TTermFacts& Facts) {
  if (Facts.CellWidth > 0 && Facts.CellHeight > 0) return;
  if (Facts.AreaWidth <= 0 || Facts.AreaHeight <= 0 || Facts.Columns <= 0 || Facts.Rows <= 0) return;
  // Whole pixels only: 1283 across 80 columns gives 16. An area smaller than its grid gives 0,
  // which Fits takes as unknown.
  Facts.CellWidth = Facts.AreaWidth / Facts.Columns;
  Facts.CellHeight = Facts.AreaHeight / Facts.Rows;
}

bool TakeReply(TTermFacts& Facts, const TTermReply& Reply) {
  if (Reply.Kind == TTermReply::TKind::Osc) {
    TakePaletteEntry(Facts, Reply.Body);
    return false;
  }
  if (Reply.Kind == TTermReply::TKind::Dcs) {
    if (CarriesTestColor(Reply.Body)) Facts.TrueColor = true;
    return false;
  }
  const std::vector<int> P = Parameters(Reply.Body.starts_with('?') ? Reply.Body.substr(1) : Reply.Body);
  switch (Reply.Final) {
    case 'c':
      if (!Reply.Body.starts_with('?')) return false;
      Facts.Level = std::max(P[0], 0);
      Facts.Answered = true;
      return true;
    case 't':
      if (P.size() == 3 && P[1] > 0 && P[2] > 0) {
        if (P[0] == kCellSizeReply) {
          Facts.CellHeight = P[1];
          Facts.CellWidth = P[2];
        } else if (P[0] == kAreaSizeReply) {
          Facts.AreaHeight = P[1];
          Facts.AreaWidth = P[2];
        } else if (P[0] == kTextSizeReply) {
          Facts.Rows = P[1];
          Facts.Columns = P[2];
        }
      }
      return false;
    case 'y':
      if (Reply.Body.starts_with(kSyncModeReply) && Reply.Body.ends_with('$') && P.size() >= 2)
        Facts.SyncUpdate = P[1] == kModeSet || P[1] == kModeReset;
      return false;
    default:
      return false;
  }
}

TTermKnown KnownFromEnvironment(const char* ColorTerm, const char* Term) {
  TTermKnown Known;
  const std::string_view T = Term ? Term : "";
  Known.TrueColor = ColorModeFromEnvironment(ColorTerm) == TColorMode::TrueColor || T.ends_with("-direct");
  if (!T.empty()) {
    const std::string Entry = ReadTermInfo(T);
    Known.TrueColor = Known.TrueColor || TermInfoHasExtended(Entry, "RGB") || TermInfoHasExtended(Entry, "Tc");
    Known.Repeat = TermInfoHasString(Entry, kRepeatChar);
  }
  return Known;
}

bool PaletteKnown(const TTermFacts& Facts) {
  return std::none_of(Facts.Palette.begin(), Facts.Palette.end(), [](const std::string& E) { return E.empty(); });
}

bool KnowsTitleStack(const TTermFacts& Facts) { return Facts.Level >= kVt220Level; }

bool KnowsWindowRequest(const TTermFacts& Facts, const char* Term) {
  const std::string_view T = Term ? Term : "";
  if (T.starts_with("rxvt-unicode")) return true;
  return Facts.Level >= kVt220Level && !T.starts_with("xterm-kitty");
}

bool UnderMultiplexer(const char* Term, const char* Tmux, const char* Sty) {
  const std::string_view T = Term ? Term : "";
  return (Tmux && *Tmux) || (Sty && *Sty) || T.starts_with("screen") || T.starts_with("tmux");
}

bool UsePalette(TColorsOption Option, const TTermFacts& Facts) {
  return Option == TColorsOption::Palette || (Option == TColorsOption::Auto && PaletteKnown(Facts));
}

std::string PaletteSetting() {
  std::string Out;
  char Rgb[16];
  for (int I = 0; I < kPaletteEntries; ++I) {
    // The encoder's 16-colour SGRs count red as bit 0, the console as bit 2.
    const int Console = (I & 8) | ((I & 1) << 2) | (I & 2) | ((I & 4) >> 2);
    const TRgb& C = kConsolePalette[static_cast<std::size_t>(Console)];
    std::snprintf(Rgb, sizeof Rgb, "rgb:%02x/%02x/%02x", C.R, C.G, C.B);
    Out += PaletteEntry(I, Rgb);
  }
  return Out;
}

std::string PaletteRestoring(const TTermFacts& Facts) {
  if (!PaletteKnown(Facts)) return termseq::kPaletteReset;
  std::string Out;
  for (int I = 0; I < kPaletteEntries; ++I) Out += PaletteEntry(I, Facts.Palette[static_cast<std::size_t>(I)]);
  return Out;
}

TColorMode ChooseColorMode(TColorsOption Option, const TTermFacts& Facts) {
  if (UsePalette(Option, Facts)) return TColorMode::Ansi16;
  switch (Option) {
    case TColorsOption::Palette:
    case TColorsOption::Ansi16:
      return TColorMode::Ansi16;
    case TColorsOption::TrueColor:
      return TColorMode::TrueColor;
    case TColorsOption::Auto:
      break;
  }
  return Facts.TrueColor ? TColorMode::TrueColor : TColorMode::Ansi16;
}

int WantedColumns(TCellsOption Option, const TTermFacts& Facts) {
  const bool Wide = Option == TCellsOption::Square || (Option == TCellsOption::Auto && Fits(Facts));
  return Wide ? kConsoleWidth * kCellsWide : kConsoleWidth;
}

int CellWidthFor(TCellsOption Option, const TTermFacts& Facts, int Columns) {
  switch (Option) {
    case TCellsOption::Square:
      return kCellsWide;
    case TCellsOption::Single:
      return 1;
    case TCellsOption::Auto:
      break;
  }
  return Fits(Facts) && Columns >= kConsoleWidth * kCellsWide ? kCellsWide : 1;
}
