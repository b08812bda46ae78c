#include "platform/TermEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Cp437.h"

namespace {

constexpr char kSyncBegin[] = "\x1b[?2026h";
constexpr char kSyncEnd[] = "\x1b[?2026l";
// Reset colours and blank the screen, so that a larger terminal shows no
// leftovers around the picture.
constexpr char kFullReset[] = "\x1b[0m\x1b[2J";

constexpr int kAnsiFore = 30, kAnsiBack = 40, kAnsiBrightFore = 90, kAnsiBrightBack = 100;
constexpr int kBright = 8;
constexpr std::uint8_t kByteMask = 0xFF;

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

TTermEncoder::TTermEncoder(TColorMode Mode)
    : FSent(new std::uint32_t[kConsoleCells]()), FOut(new char[kMaxFrameBytes + kCodeBytes]) {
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
  for (int G = 0; G < 256; ++G)
    FGlyphs[G].Length = static_cast<std::uint8_t>(EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(G)), FGlyphs[G].Text));
}

void TTermEncoder::Resize(int Columns, int Rows) {
  FColumns = std::max(Columns, 0);
  FRows = std::max(Rows, 0);
  FFull = true;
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

std::string_view TTermEncoder::Encode(const TCharInfo* Cells) {
  char* const Start = FOut.get();
  char* Out = Put(Start, kSyncBegin);
  char* const Body = Out;
  const bool Full = FFull;
  if (Full) {
    Out = Put(Out, kFullReset);
    FCurFore = FCurBack = -1;
    FFull = false;
  }
  const int Columns = std::min(FColumns, kConsoleWidth), Rows = std::min(FRows, kConsoleHeight);
  for (int Y = 0; Y < Rows; ++Y) {
    const TCharInfo* Row = Cells + Y * kConsoleWidth;
    std::uint32_t* Sent = FSent.get() + Y * kConsoleWidth;
    if (!Full && !RowChanged(Row, Sent, Columns)) continue;
    int CursorX = -1;  // column the cursor is known to be at, -1: unknown
    for (int X = 0; X < Columns; ++X) {
      const std::uint32_t Word = CellWord(Row[X]);
      if (!Full && Sent[X] == Word) continue;
      Sent[X] = Word;
      if (CursorX != X) Out = MoveTo(Out, X, Y, CursorX);
      Out = SetColors(Out, static_cast<std::uint8_t>(Row[X].Attributes & kByteMask));
      const TGlyph& Glyph = FGlyphs[Row[X].Char & kByteMask];
      std::memcpy(Out, Glyph.Text, sizeof Glyph.Text);
      Out += Glyph.Length;
      CursorX = X + 1;
    }
  }
  if (Out == Body) return {};
  Out = Put(Out, kSyncEnd);
  return {Start, static_cast<std::size_t>(Out - Start)};
}

std::string TitleSequence(const std::string& Text) {
  std::string Title = "\x1b]0;";
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x20 && C != 0x7F) Title += C;
  Title += '\a';
  return Title;
}
