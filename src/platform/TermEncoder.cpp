#include "platform/TermEncoder.h"

#include <algorithm>
#include <array>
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
constexpr std::uint8_t kLightShade = 0xB0, kDarkShade = 0xB2, kLowerHalf = 0xDC, kUpperHalf = 0xDF;

std::pair<std::uint8_t, std::uint8_t> WideHalves(std::uint8_t Glyph) {
  if (std::find(std::begin(kEvenFills), std::end(kEvenFills), Glyph) != std::end(kEvenFills)) return {Glyph, Glyph};
  if (Glyph == kLeftHalf) return {kFullBlock, kBlankGlyph};
  if (Glyph == kRightHalf) return {kBlankGlyph, kFullBlock};
  return {Glyph, kBlankGlyph};
}

// How a glyph may be drawn otherwise: a blank shows only its background, a
// full block only its foreground, and a pair member is its partner with the
// colours swapped.
enum class TShape : std::uint8_t { Fixed, Blank, Full, Pair };
struct TGlyphShape {
  TShape Shape = TShape::Fixed;
  std::uint8_t Partner = 0;
};

constexpr std::array<TGlyphShape, 256> MakeShapes() {
  std::array<TGlyphShape, 256> S{};
  for (std::uint8_t G : {std::uint8_t{0x00}, kBlankGlyph, std::uint8_t{0xFF}}) S[G].Shape = TShape::Blank;
  S[kFullBlock].Shape = TShape::Full;
  const std::uint8_t Pairs[][2] = {{kLightShade, kDarkShade}, {kLowerHalf, kUpperHalf}, {kLeftHalf, kRightHalf}};
  for (const auto& P : Pairs) {
    S[P[0]] = TGlyphShape{TShape::Pair, P[1]};
    S[P[1]] = TGlyphShape{TShape::Pair, P[0]};
  }
  return S;
}
constexpr std::array<TGlyphShape, 256> kShapes = MakeShapes();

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

// A cell by how it looks: one colour as a blank on it, a pair member as the
// lower of the two with the colours swapped. Cells with the same look need
// not be sent again. Selects, not branches: the glyphs of a frame mix freely.
struct TLookRule {
  std::uint8_t Glyph;
  bool ForeFromBack, BackFromBack;
};

constexpr std::array<TLookRule, 256> MakeLookRules() {
  std::array<TLookRule, 256> R{};
  for (int G = 0; G < 256; ++G) {
    const TGlyphShape S = kShapes[static_cast<std::size_t>(G)];
    const bool Swap = S.Shape == TShape::Pair && S.Partner < G;
    R[static_cast<std::size_t>(G)] = TLookRule{Swap ? S.Partner : static_cast<std::uint8_t>(G),
                                               Swap || S.Shape == TShape::Blank, S.Shape != TShape::Full && !Swap};
  }
  return R;
}
constexpr std::array<TLookRule, 256> kLookRules = MakeLookRules();

inline std::uint16_t Look(const TCharInfo& Cell) {
  const TLookRule R = kLookRules[Cell.Char & kByteMask];
  const int Fore = Cell.Attributes & kAttrColorMask, Back = (Cell.Attributes >> kAttrBackShift) & kAttrColorMask;
  const int F = R.ForeFromBack ? Back : Fore, B = R.BackFromBack ? Back : Fore;
  const int Glyph = F == B ? kBlankGlyph : R.Glyph;
  return static_cast<std::uint16_t>(Glyph | (F | B << kAttrBackShift) << 8);
}
// What the erase leaves: black.
constexpr std::uint16_t kErased = kBlankGlyph;

}  // namespace

TColorMode ColorModeFromEnvironment(const char* ColorTerm) {
  if (ColorTerm && (std::strcmp(ColorTerm, "truecolor") == 0 || std::strcmp(ColorTerm, "24bit") == 0))
    return TColorMode::TrueColor;
  return TColorMode::Ansi16;
}

TTermEncoder::TTermEncoder(TColorMode Mode, bool SyncUpdate, bool Repeat)
    : FSync(SyncUpdate),
      FRepeat(Repeat),
      FSent(new std::uint32_t[kConsoleCells]()),
      FShown(new std::uint16_t[kConsoleCells]()),
      FOut(new char[kMaxFrameBytes + kCodeBytes]),
      FSteps(new TStep[kMaxSteps]),
      FNodes(new TNode[(kMaxSteps + 1) * kMaxNodes]) {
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
  for (int A = 0; A < 256; ++A) {
    Make(FBoth[A], Fore[A & kAttrColorMask], Back[A >> kAttrBackShift]);
    FMaxSgr = std::max(FMaxSgr, static_cast<int>(FBoth[A].Length));
  }
  for (int G = 0; G < 256; ++G) {
    const auto [Left, Right] = WideHalves(static_cast<std::uint8_t>(G));
    FHalves[G][0] = Left;
    FHalves[G][1] = Right;
    TText& One = FText[G];
    One.Length = static_cast<std::uint8_t>(EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(G)), One.Text));
    One.Columns = 1;
    One.Same = One.Last = static_cast<std::int16_t>(G);
    TText& Two = FText[kDoubled + G];
    const std::size_t Split = EncodeUtf8(Cp437ToUnicode(Left), Two.Text);
    Two.Length = static_cast<std::uint8_t>(Split + EncodeUtf8(Cp437ToUnicode(Right), Two.Text + Split));
    Two.Columns = 2;
    Two.Same = static_cast<std::int16_t>(Left == Right ? Left : -1);
    Two.Last = Right;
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

namespace {

// Bytes of a forward move by N columns.
constexpr int MoveCost(int N) { return N == 1 ? 3 : N < 10 ? 4 : N < 100 ? 5 : 6; }

}  // namespace

// Within a row a forward move is shorter than an absolute one.
char* TTermEncoder::MoveTo(char* Out, int X, int Y, int CursorX) const {
  Out = Put(Out, "\x1b[");
  if (CursorX >= 0 && CursorX < X) {
    if (X - CursorX > 1) Out = PutNumber(Out, X - CursorX);
    *Out++ = 'C';
    return Out;
  }
  if (Y > 0 || X > 0) Out = PutNumber(Out, Y + 1);
  if (X > 0) {
    *Out++ = ';';
    Out = PutNumber(Out, X + 1);
  }
  *Out++ = 'H';
  return Out;
}

// A code for both colours shares its introducer and end.
inline int TTermEncoder::SgrCost(int Fore, int Back, const TForm& To) const {
  const bool SetFore = To.Fore >= 0 && To.Fore != Fore, SetBack = To.Back >= 0 && To.Back != Back;
  return (SetFore ? FFore[To.Fore].Length : 0) + (SetBack ? FBack[To.Back].Length : 0) - (SetFore && SetBack ? 2 : 0);
}

// Fore or Back -1: that colour may stay as it is.
inline char* TTermEncoder::SetColors(char* Out, TPen& Pen, int Fore, int Back) const {
  const bool SetFore = Fore >= 0 && Fore != Pen.Fore, SetBack = Back >= 0 && Back != Pen.Back;
  if (!SetFore && !SetBack) return Out;
  const TCode& Code = SetFore && SetBack ? FBoth[Back << kAttrBackShift | Fore] : SetFore ? FFore[Fore] : FBack[Back];
  std::memcpy(Out, Code.Text, kCodeBytes);
  if (SetFore) Pen.Fore = Fore;
  if (SetBack) Pen.Back = Back;
  return Out + Code.Length;
}

// Count copies of a glyph just written, up to column End, as REP where that
// is shorter. libvterm (the terminal of vim and neovim) wraps the next
// character after a REP that stops just before the last column: the copy
// there is written out.
char* TTermEncoder::PutRun(char* Out, int Glyph, int Count, int End) const {
  const TText& G = FText[Glyph];
  int Copies = End == FColumns - 1 ? 1 : 0;
  Count -= Copies;
  const int RepCost = Count == 1 ? 3 : Count < 10 ? 4 : Count < 100 ? 5 : 6;
  if (FRepeat && Count > 0 && RepCost < Count * G.Length) {
    Out = Put(Out, "\x1b[");
    if (Count > 1) Out = PutNumber(Out, Count);
    *Out++ = 'b';
  } else {
    Copies += Count;
  }
  for (int I = 0; I < Copies; ++I) {
    std::memcpy(Out, G.Text, sizeof G.Text);
    Out += G.Length;
  }
  return Out;
}

char* TTermEncoder::FullReset(char* Out) {
  Out = Put(Out, kResetAttributes);
  TPen Pen{-1, -1, -1, -1, 0};
  Out = SetColors(Out, Pen, kBlackAttr & kAttrColorMask, kBlackAttr >> kAttrBackShift);
  FCurFore = Pen.Fore;
  FCurBack = Pen.Back;
  return Put(Out, kEraseScreen);
}

// Written field by field: a step built whole on the stack and copied stalls
// the store buffer.
inline void TTermEncoder::MakeStep(TStep& Step, int X, int Texts, std::uint8_t Glyph, int Fore, int Back) {
  const TGlyphShape Shape = kShapes[Glyph];
  const auto F = static_cast<std::int8_t>(Fore), B = static_cast<std::int8_t>(Back);
  // Selects, not branches: the glyphs of a frame mix freely.
  const bool Solid = Shape.Shape == TShape::Blank || Shape.Shape == TShape::Full || Fore == Back;
  const std::int8_t C = Shape.Shape == TShape::Blank ? B : F;
  Step.X = static_cast<std::int16_t>(X);
  Step.Forms = Solid || Shape.Shape == TShape::Pair ? 2 : 1;
  Step.Form[0].Text = static_cast<std::uint16_t>(Texts + (Solid ? kBlankGlyph : Glyph));
  Step.Form[0].Fore = Solid ? std::int8_t{-1} : F;
  Step.Form[0].Back = Solid ? C : B;
  Step.Form[1].Text = static_cast<std::uint16_t>(Texts + (Solid ? kFullBlock : Shape.Partner));
  Step.Form[1].Fore = Solid ? C : B;
  Step.Form[1].Back = Solid ? std::int8_t{-1} : F;
}

// The terminal cells of a row to write: the changed cells, and the unchanged
// ones between them that cost less to write again than to move over: a few
// cheap glyphs, or more of the cell just written where REP repeats it.
template <int W>
inline void TTermEncoder::RowSteps(const TCharInfo* Row, std::uint32_t* Sent, std::uint16_t* Looks, bool Full,
                                   int FirstX, int LastX) {
  TStep* const Steps = FSteps.get();
  int Count = 0;
  int GapFrom = -1;  // the first unchanged cell after a written one
  for (int X = FirstX; X < LastX; ++X) {
    // The same bytes look the same: only changed bytes are looked at.
    const std::uint32_t Word = CellWord(Row[X]);
    bool Changed = Full || Word != Sent[X];
    if (Changed) {
      Sent[X] = Word;
      const std::uint16_t Now = Look(Row[X]);
      Changed = Now != (Full ? kErased : Looks[X]);
      Looks[X] = Now;
    }
    if (!Changed) {
      if (GapFrom < 0 && Count > 0) GapFrom = X;
      continue;
    }
    if (GapFrom >= 0) {
      const int Columns = (X - GapFrom) * W;
      const std::uint16_t Last = Looks[GapFrom - 1];
      const auto LastGlyph = static_cast<std::uint8_t>(Last & kByteMask);
      bool Repeats = FRepeat && (W == 1 || FHalves[LastGlyph][0] == FHalves[LastGlyph][1]);
      for (int G = GapFrom; G < X && Repeats; ++G) Repeats = Looks[G] == Last;
      int Bytes = 0;
      for (int G = GapFrom; G < X && !Repeats && Columns <= 3; ++G)
        for (int H = 0; H < W; ++H) {
          const auto Glyph =
              static_cast<std::uint8_t>(W == 1 ? Row[G].Char & kByteMask : FHalves[Row[G].Char & kByteMask][H]);
          Bytes += kShapes[Glyph].Shape == TShape::Fixed ? FText[Glyph].Length : 1;
        }
      if (Repeats || (Columns <= 3 && Bytes < MoveCost(Columns))) AddCells<W>(Steps, Count, Row, GapFrom, X);
      GapFrom = -1;
    }
    AddCells<W>(Steps, Count, Row, X, X + 1);
  }
  FStepCount = Count;
}

template <int W>
inline void TTermEncoder::AddCells(TStep* Steps, int& Count, const TCharInfo* Row, int From, int To) const {
  for (int X = From; X < To; ++X) {
    const auto Glyph = static_cast<std::uint8_t>(Row[X].Char & kByteMask);
    const int Attr = Row[X].Attributes & kByteMask;
    const int Fore = Attr & kAttrColorMask, Back = Attr >> kAttrBackShift;
    const int Left = FLeft + X * W;
    // A doubled cell is one step; cut at an edge, its visible half is.
    if (W == 1 || (Left >= 0 && Left + W <= FColumns)) {
      MakeStep(Steps[Count++], Left, W == 1 ? 0 : kDoubled, Glyph, Fore, Back);
      continue;
    }
    for (int H = 0; H < W; ++H)
      if (Left + H >= 0 && Left + H < FColumns) MakeStep(Steps[Count++], Left + H, 0, FHalves[Glyph][H], Fore, Back);
  }
}

// Adds Step to the paths that end in the states of Level, as Level + 1:
// every state reached, each by its cheapest path. States that cost more than
// the cheapest plus any colour change can never win and are dropped.
inline int TTermEncoder::Advance(const TStep& Step, int Level) {
  const TNode* From = FNodes.get() + Level * kMaxNodes;
  TNode* To = FNodes.get() + (Level + 1) * kMaxNodes;
  const TForm& Only = Step.Form[0];
  if (Step.Forms == 1 && Only.Fore >= 0 && Only.Back >= 0) {
    // One form with both colours set: every path ends in the same state.
    int At = 0, Cost = From[0].Cost + SgrCost(From[0].Fore, From[0].Back, Only);
    for (int N = 1; N < FNodeCount[Level]; ++N) {
      const int C = From[N].Cost + SgrCost(From[N].Fore, From[N].Back, Only);
      if (C < Cost) Cost = C, At = N;
    }
    To[0] = TNode{Only.Fore, Only.Back, 0, static_cast<std::uint8_t>(At), Cost + FText[Only.Text].Length};
    return FNodeCount[Level + 1] = 1;
  }
  const TForm& Other = Step.Form[1];
  if (Step.Forms == 2 && Only.Fore >= 0 && Only.Back >= 0 && Other.Fore >= 0 && Other.Back >= 0) {
    // Two forms with both colours set (a pair): two states, each reached by
    // its cheapest path; one that the other reaches for less is dropped.
    for (int K = 0; K < 2; ++K) {
      const TForm& F = Step.Form[K];
      int At = 0, Cost = From[0].Cost + SgrCost(From[0].Fore, From[0].Back, F);
      for (int N = 1; N < FNodeCount[Level]; ++N) {
        const int C = From[N].Cost + SgrCost(From[N].Fore, From[N].Back, F);
        if (C < Cost) Cost = C, At = N;
      }
      To[K] = TNode{F.Fore, F.Back, static_cast<std::uint8_t>(K), static_cast<std::uint8_t>(At),
                    Cost + FText[F.Text].Length};
    }
    if (To[0].Cost + SgrCost(To[0].Fore, To[0].Back, Other) <= To[1].Cost) return FNodeCount[Level + 1] = 1;
    if (To[1].Cost + SgrCost(To[1].Fore, To[1].Back, Only) <= To[0].Cost) {
      To[0] = To[1];
      return FNodeCount[Level + 1] = 1;
    }
    return FNodeCount[Level + 1] = 2;
  }
  // Where every state has a form of the least length that needs no colour
  // code, each state stays as it is: anything else costs it the change.
  const int Least = std::min(FText[Step.Form[0].Text].Length, FText[Step.Form[Step.Forms - 1].Text].Length);
  int Stays = 0;
  for (; Stays < FNodeCount[Level]; ++Stays) {
    const TNode& P = From[Stays];
    int K = 0;
    while (K < Step.Forms && (FText[Step.Form[K].Text].Length != Least || SgrCost(P.Fore, P.Back, Step.Form[K]) > 0))
      ++K;
    if (K == Step.Forms) break;
    To[Stays] = TNode{P.Fore, P.Back, static_cast<std::uint8_t>(K), static_cast<std::uint8_t>(Stays), P.Cost + Least};
  }
  if (Stays == FNodeCount[Level]) return FNodeCount[Level + 1] = Stays;
  int Count = 0, Best = 1 << 30;
  for (int N = 0; N < FNodeCount[Level]; ++N) {
    const TNode& P = From[N];
    for (int K = 0; K < Step.Forms; ++K) {
      const TForm& F = Step.Form[K];
      const int Cost = P.Cost + SgrCost(P.Fore, P.Back, F) + FText[F.Text].Length;
      const std::int8_t Fore = F.Fore >= 0 ? F.Fore : P.Fore, Back = F.Back >= 0 ? F.Back : P.Back;
      int At = 0;
      while (At < Count && (To[At].Fore != Fore || To[At].Back != Back)) ++At;
      if (At == Count) {
        if (Count < kMaxNodes) {
          ++Count;
        } else {
          At = 0;
          for (int I = 1; I < Count; ++I)
            if (To[I].Cost > To[At].Cost) At = I;
          if (To[At].Cost <= Cost) continue;
        }
      } else if (To[At].Cost <= Cost) {
        continue;
      }
      To[At] = TNode{Fore, Back, static_cast<std::uint8_t>(K), static_cast<std::uint8_t>(N), Cost};
      Best = std::min(Best, Cost);
    }
  }
  // A state that another reaches for less, its colour change included, can
  // never win: drop it (a colour not known is reached for nothing).
  int Kept = 0;
  for (int N = 0; N < Count; ++N) {
    const TNode& B = To[N];
    bool Beaten = B.Cost > Best + FMaxSgr;
    const TForm Into{0, B.Fore, B.Back};
    for (int A = 0; A < Count && !Beaten; ++A)
      Beaten = A != N && To[A].Cost + SgrCost(To[A].Fore, To[A].Back, Into) <= B.Cost;
    if (!Beaten) To[Kept++] = B;
  }
  return FNodeCount[Level + 1] = Kept;
}

inline char* TTermEncoder::Emit(char* Out, TPen& Pen, const TStep& Step, const TForm& Form, int Y) const {
  const TText& T = FText[Form.Text];
  const bool Recolor = (Form.Fore >= 0 && Form.Fore != Pen.Fore) || (Form.Back >= 0 && Form.Back != Pen.Back);
  if (T.Same == Pen.RunGlyph && !Recolor && Step.X == Pen.CursorX) {
    Pen.Run += T.Columns;
    Pen.CursorX += T.Columns;
    return Out;
  }
  if (Pen.Run > 0) Out = PutRun(Out, Pen.RunGlyph, Pen.Run, Pen.CursorX);
  Pen.Run = 0;
  if (Step.X != Pen.CursorX) Out = MoveTo(Out, Step.X, Y, Pen.CursorX);
  if (Recolor) Out = SetColors(Out, Pen, Form.Fore, Form.Back);
  std::memcpy(Out, T.Text, sizeof T.Text);
  Pen.RunGlyph = T.Last;
  Pen.CursorX = Step.X + T.Columns;
  return Out + T.Length;
}

// Writes steps Open to Last along the path that ends in state At. The pen
// goes by value: its address taken would keep it out of registers in the
// row's loop.
TTermEncoder::TWritten TTermEncoder::WritePath(char* Out, TPen Pen, int Open, int Last, int At, int Y) {
  for (int S = Last; S >= Open; --S) {
    const TNode& Node = FNodes[static_cast<std::size_t>((S - Open + 1) * kMaxNodes + At)];
    FChosen[S] = Node.Form;
    At = Node.Prev;
  }
  for (int S = Open; S <= Last; ++S) {
    const TStep& Step = FSteps[static_cast<std::size_t>(S)];
    Out = Emit(Out, Pen, Step, Step.Form[FChosen[S]], Y);
  }
  return TWritten{Out, Pen};
}

// Each step drawn in its cheapest form: a shortest path over the colour
// state. Where the state is known, a form that needs no colour code and no
// longer glyph than the other is never worse, and is written at once; only
// runs where more than one state may win go through the paths.
inline char* TTermEncoder::WriteRow(char* Out, int Y) {
  const TStep* const Steps = FSteps.get();
  const int Count = FStepCount;
  TPen Pen{FCurFore, FCurBack, -1, -1, 0};
  int Open = -1;  // the first step of the run going through the paths
  for (int S = 0; S < Count; ++S) {
    const TStep& Step = Steps[S];
    if (Open < 0) {
      int Pick = -1;
      if (Step.Forms == 1) {
        Pick = 0;
      } else {
        const TForm &A = Step.Form[0], &B = Step.Form[1];
        const int LengthA = FText[A.Text].Length, LengthB = FText[B.Text].Length;
        if (LengthA <= LengthB && SgrCost(Pen.Fore, Pen.Back, A) == 0) Pick = 0;
        else if (LengthB <= LengthA && SgrCost(Pen.Fore, Pen.Back, B) == 0) Pick = 1;
      }
      // Where the next step sets both colours, all paths meet there: the
      // cheaper of the two forms into it.
      if (Pick < 0 && S + 1 < Count && Steps[S + 1].Forms == 1 && Steps[S + 1].Form[0].Fore >= 0 &&
          Steps[S + 1].Form[0].Back >= 0) {
        int Cost[2];
        for (int K = 0; K < 2; ++K) {
          const TForm& F = Step.Form[K];
          const int Fore = F.Fore >= 0 ? F.Fore : Pen.Fore, Back = F.Back >= 0 ? F.Back : Pen.Back;
          Cost[K] = SgrCost(Pen.Fore, Pen.Back, F) + FText[F.Text].Length + SgrCost(Fore, Back, Steps[S + 1].Form[0]);
        }
        Pick = Cost[1] < Cost[0] ? 1 : 0;
      }
      if (Pick >= 0) {
        Out = Emit(Out, Pen, Step, Step.Form[Pick], Y);
        continue;
      }
      Open = S;
      FNodes[0] = TNode{static_cast<std::int8_t>(Pen.Fore), static_cast<std::int8_t>(Pen.Back), 0, 0, 0};
      FNodeCount[0] = 1;
    }
    if (Advance(Step, S - Open) == 1) {
      const TWritten W = WritePath(Out, Pen, Open, S, 0, Y);
      Out = W.Out;
      Pen = W.Pen;
      Open = -1;
    }
  }
  if (Open >= 0) {
    const int Level = Count - Open;
    const TNode* Last = FNodes.get() + Level * kMaxNodes;
    int At = 0;
    for (int N = 1; N < FNodeCount[Level]; ++N)
      if (Last[N].Cost < Last[At].Cost) At = N;
    const TWritten W = WritePath(Out, Pen, Open, Count - 1, At, Y);
    Out = W.Out;
    Pen = W.Pen;
  }
  FCurFore = Pen.Fore;
  FCurBack = Pen.Back;
  return Pen.Run > 0 ? PutRun(Out, Pen.RunGlyph, Pen.Run, Pen.CursorX) : Out;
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
    std::uint16_t* Shown = FShown.get() + Y * kConsoleWidth;
    if (W == 1) RowSteps<1>(Row, Sent, Shown, Full, FirstX, LastX);
    else RowSteps<2>(Row, Sent, Shown, Full, FirstX, LastX);
    Out = WriteRow(Out, FTop + Y);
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
