#include "platform/TermEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/Cp437.h"

namespace {

constexpr char kSyncBegin[] = "\x1b[?2026h";
constexpr char kSyncEnd[] = "\x1b[?2026l";
constexpr char kResetAttributes[] = "\x1b[0m";
// Erases in the current background (black here), so a larger terminal shows
// black around the picture and no leftovers.
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr std::uint8_t kBlackAttr = 0x00;

constexpr int kAnsiFore = 30, kAnsiBack = 40, kAnsiBrightFore = 90, kAnsiBrightBack = 100;
constexpr int kBright = 8;
constexpr std::uint8_t kByteMask = 0xFF;

// Glyphs that fill their cell evenly (blanks, shades, the full block, the
// horizontal half blocks) look the same drawn twice side by side; the
// vertical half blocks become a full block and a blank; any other symbol
// (the stars) is drawn once, with a blank beside it.
constexpr std::uint8_t kEvenFills[] = {0x00, 0x20, 0xFF, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF};
constexpr std::uint8_t kLeftHalf = 0xDD, kRightHalf = 0xDE, kFullBlock = 0xDB;

std::pair<std::uint8_t, std::uint8_t> WideHalves(std::uint8_t Glyph) {
  if (std::find(std::begin(kEvenFills), std::end(kEvenFills), Glyph) != std::end(kEvenFills)) return {Glyph, Glyph};
  if (Glyph == kLeftHalf) return {kFullBlock, kBlankGlyph};
  if (Glyph == kRightHalf) return {kBlankGlyph, kFullBlock};
  return {Glyph, kBlankGlyph};
}

// Attribute colours put blue in bit 0, ANSI colours red.
constexpr int AnsiIndex(int A) { return (A & 8) | ((A & 1) << 2) | (A & 2) | ((A & 4) >> 2); }

char* Put(char* Out, const char* Text, std::size_t Length) {
  std::memcpy(Out, Text, Length);
  return Out + Length;
}

template <std::size_t N>
char* Put(char* Out, const char (&Text)[N]) {
  return Put(Out, Text, N - 1);
}

char* PutNumber(char* Out, int Value) {
  char Digits[12];
  int N = 0;
  do {
    Digits[N++] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value > 0);
  while (N > 0) *Out++ = Digits[--N];
  return Out;
}

// The glyph byte and the attribute byte, the bytes a frame is compared on.
constexpr std::uint32_t kCellMask = 0x00FF00FF;

inline std::uint32_t CellWord(const TCharInfo& Cell) {
  std::uint32_t Word;
  std::memcpy(&Word, &Cell, sizeof Word);
  return Word & kCellMask;
}

// A branch-free pass first: most rows of most frames stay as they were.
inline bool RowChanged(const TCharInfo* Row, const std::uint32_t* Sent, int Columns) {
  std::uint32_t Changed = 0;
  for (int X = 0; X < Columns; ++X) Changed |= CellWord(Row[X]) ^ Sent[X];
  return Changed != 0;
}

}  // namespace

TColorMode ColorModeFromEnvironment(const char* ColorTerm) {
  if (ColorTerm && (std::strcmp(ColorTerm, "truecolor") == 0 || std::strcmp(ColorTerm, "24bit") == 0))
    return TColorMode::TrueColor;
  return TColorMode::Ansi16;
}

TTermEncoder::TTermEncoder(TColorMode Mode, bool SyncUpdate)
    : FSync(SyncUpdate), FSent(new std::uint32_t[kConsoleCells]()), FOut(new char[kMaxFrameBytes + kCodeBytes]) {
  char Fore[16][20], Back[16][20];
  for (int C = 0; C < 16; ++C) {
    if (Mode == TColorMode::TrueColor) {
      const TRgb& P = kConsolePalette[static_cast<std::size_t>(C)];
      std::snprintf(Fore[C], sizeof Fore[C], "38;2;%d;%d;%d", P.R, P.G, P.B);
      std::snprintf(Back[C], sizeof Back[C], "48;2;%d;%d;%d", P.R, P.G, P.B);
    } else {
      const int A = AnsiIndex(C);
      const bool Bright = (A & kBright) != 0;
      std::snprintf(Fore[C], sizeof Fore[C], "%d", (Bright ? kAnsiBrightFore : kAnsiFore) + (A & 7));
      std::snprintf(Back[C], sizeof Back[C], "%d", (Bright ? kAnsiBrightBack : kAnsiBack) + (A & 7));
    }
  }
  auto Make = [](TCode& Code, const char* A, const char* B) {
    const int N = std::snprintf(Code.Text, sizeof Code.Text, "\x1b[%s%s%sm", A, *B ? ";" : "", B);
    Code.Length = static_cast<std::uint8_t>(N);
  };
  for (int C = 0; C < 16; ++C) {
    Make(FFore[C], Fore[C], "");
    Make(FBack[C], Back[C], "");
  }
  for (int A = 0; A < 256; ++A) Make(FBoth[A], Fore[A & kAttrColorMask], Back[A >> kAttrBackShift]);
  auto MakeGlyph = [](TGlyph& Out, std::uint8_t G) {
    Out.Length = static_cast<std::uint8_t>(EncodeUtf8(Cp437ToUnicode(G), Out.Text));
  };
  for (int G = 0; G < 256; ++G) {
    const auto [Left, Right] = WideHalves(static_cast<std::uint8_t>(G));
    MakeGlyph(FSingle[G][0], static_cast<std::uint8_t>(G));
    MakeGlyph(FWide[G][0], Left);
    MakeGlyph(FWide[G][1], Right);
  }
}

bool TTermEncoder::Resize(int Columns, int Rows, int CellWidth) {
  Columns = std::max(Columns, 0);
  Rows = std::max(Rows, 0);
  CellWidth = std::clamp(CellWidth, 1, kMaxCellWidth);
  if (Columns == FColumns && Rows == FRows && CellWidth == FCellWidth) return false;
  FColumns = Columns;
  FRows = Rows;
  FCellWidth = CellWidth;
  // Centred; when the terminal is smaller, the part around the centre shows.
  FLeft = (Columns - kConsoleWidth * CellWidth) / 2;
  FTop = (Rows - kConsoleHeight) / 2;
  FFull = true;
  return true;
}

// Within a row a forward move is shorter than an absolute one.
char* TTermEncoder::MoveTo(char* Out, int X, int Y, int CursorX) const {
  Out = Put(Out, "\x1b[");
  if (CursorX >= 0 && CursorX < X) {
    if (X - CursorX > 1) Out = PutNumber(Out, X - CursorX);
    *Out++ = 'C';
    return Out;
  }
  Out = PutNumber(Out, Y + 1);
  *Out++ = ';';
  Out = PutNumber(Out, X + 1);
  *Out++ = 'H';
  return Out;
}

char* TTermEncoder::SetColors(char* Out, std::uint8_t Attr) {
  const int Fore = Attr & kAttrColorMask, Back = Attr >> kAttrBackShift;
  const bool NewFore = Fore != FCurFore, NewBack = Back != FCurBack;
  if (!NewFore && !NewBack) return Out;
  const TCode& Code = NewFore && NewBack ? FBoth[Attr] : NewFore ? FFore[Fore] : FBack[Back];
  std::memcpy(Out, Code.Text, kCodeBytes);
  FCurFore = Fore;
  FCurBack = Back;
  return Out + Code.Length;
}

char* TTermEncoder::FullReset(char* Out) {
  Out = Put(Out, kResetAttributes);
  FCurFore = FCurBack = -1;
  Out = SetColors(Out, kBlackAttr);
  return Put(Out, kEraseScreen);
}

std::string_view TTermEncoder::Encode(const TCharInfo* Cells) {
  char* const Start = FOut.get();
  char* Out = FSync ? Put(Start, kSyncBegin) : Start;
  char* const Body = Out;
  const bool Full = FFull;
  if (Full) {
    Out = FullReset(Out);
    FFull = false;
  }
  // The cells at least partly inside the terminal; a doubled cell cut at an
  // edge shows its visible half.
  const int W = FCellWidth;
  const int FirstX = std::max(0, -FLeft / W), LastX = std::min(kConsoleWidth, (FColumns - FLeft + W - 1) / W);
  const int FirstY = std::max(0, -FTop), LastY = std::min(kConsoleHeight, FRows - FTop);
  for (int Y = FirstY; Y < LastY; ++Y) {
    const TCharInfo* Row = Cells + Y * kConsoleWidth;
    std::uint32_t* Sent = FSent.get() + Y * kConsoleWidth;
    if (!Full && !RowChanged(Row + FirstX, Sent + FirstX, LastX - FirstX)) continue;
    int CursorX = -1;  // terminal column the cursor is known to be at, -1: unknown
    for (int X = FirstX; X < LastX; ++X) {
      const std::uint32_t Word = CellWord(Row[X]);
      if (!Full && Sent[X] == Word) continue;
      Sent[X] = Word;
      const int From = std::max(0, FLeft + X * W), To = std::min(FColumns, FLeft + (X + 1) * W);
      if (CursorX != From) Out = MoveTo(Out, From, FTop + Y, CursorX);
      Out = SetColors(Out, static_cast<std::uint8_t>(Row[X].Attributes & kByteMask));
      const TGlyph* Parts = W == 1 ? FSingle[Row[X].Char & kByteMask] : FWide[Row[X].Char & kByteMask];
      for (int C = From; C < To; ++C) {
        const TGlyph& Glyph = Parts[C - (FLeft + X * W)];
        std::memcpy(Out, Glyph.Text, sizeof Glyph.Text);
        Out += Glyph.Length;
      }
      CursorX = To;
    }
  }
  if (Out == Body) return {};
  if (FSync) Out = Put(Out, kSyncEnd);
  return {Start, static_cast<std::size_t>(Out - Start)};
}

std::string TitleSequence(const std::string& Text) {
  std::string Title = "\x1b]0;";
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x20 && C != 0x7F) Title += C;
  Title += '\a';
  return Title;
}
