#include "music/Soundtrack.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "music/Instruments.h"
#include "music/Score.h"

// A minor; the lift at order 26 goes up a whole tone to B minor and the
// epilogue comes back, so the jump to order 0 lands in the key it left.
// Bars are 16 rows (one chord each), four to an order.

namespace {

constexpr int kBarRows = 16;
constexpr int kMixVolume = 100;
constexpr int kGlobalVolume = 128;
constexpr std::uint8_t kPadSustainOffset = 0x2B;  // Oxx: past the pad's attack
constexpr int kLift = 2;                          // semitones, A minor to B minor

// Level of each sample against the others (sample global volume, 0..64).
constexpr std::array<int, insCount> kSampleLevels = {
    44,          // kick
    36,          // snare
    27,          // closed hat
    24,          // open hat
    30,          // clap
    64,          // clank
    22,          // sub bass
    42, 42, 40,  // acid soft, mid, hard
    36,          // pad
    32,          // lead
    26,          // stab
    46,          // pluck
    44,          // wind
    28,          // riser
    30,          // sweep
    34,          // impact
    50,          // crash: a cut is heard on it
};

// Pan of each channel, 0 left to 64 right: drums and bass in the middle,
// the pad spread wide, each echo on the other side of its source.
constexpr std::array<int, kMusicChannels> kChannelPans = {
    32, 32, 42, 22,  // kick, snare, hats, percussion
    32, 8,  32, 56,  // bass, pad voices
    42, 18, 26, 46,  // arpeggio and its echo, lead and its echo
    32, 36, 32, 32,  // effects, crash, hits, drone
};

struct TChord {
  std::string_view Name;
  const char* Bass;
  std::array<const char*, 3> Pad;  // close voicing around middle C
};

constexpr TChord kChords[] = {
    {"Am", "A2", {"A3", "C4", "E4"}},    {"F", "F2", {"A3", "C4", "F4"}},   {"C", "C3", {"G3", "C4", "E4"}},
    {"G", "G2", {"G3", "B3", "D4"}},     {"Dm", "D3", {"A3", "D4", "F4"}},  {"E", "E2", {"G#3", "B3", "E4"}},
    {"Bm", "B2", {"B3", "D4", "F#4"}},   {"D", "D3", {"A3", "D4", "F#4"}},  {"A", "A2", {"A3", "C#4", "E4"}},
    {"Fmaj7", "F2", {"A3", "C4", "E4"}}, {"Em7", "E2", {"G3", "B3", "D4"}},
};

struct TChordNotes {
  int Bass;
  std::array<int, 3> Pad;
};

TChordNotes Chord(std::string_view Name) {
  for (const TChord& C : kChords)
    if (C.Name == Name) return {NoteNumber(C.Bass), {NoteNumber(C.Pad[0]), NoteNumber(C.Pad[1]), NoteNumber(C.Pad[2])}};
  throw std::invalid_argument("unknown chord: " + std::string(Name));
}

std::vector<std::string_view> Words(std::string_view Text) {
  std::vector<std::string_view> Out;
  while (!Text.empty()) {
    const std::size_t Space = Text.find(' ');
    if (Space != 0) Out.push_back(Text.substr(0, Space));
    Text = Space == std::string_view::npos ? std::string_view() : Text.substr(Space + 1);
  }
  return Out;
}

// "Am F C G": one chord per bar.
std::vector<TChordNotes> Progression(std::string_view Names) {
  std::vector<TChordNotes> Out;
  for (std::string_view N : Words(Names)) Out.push_back(Chord(N));
  return Out;
}

const TVoice kKick{insKick, kItNoteC5, 64};
const TVoice kSnare{insSnare, kItNoteC5, 56};
const TVoice kClap{insClap, kItNoteC5, 50};
const TVoice kHat{insClosedHat, kItNoteC5, 48};
const TVoice kOpenHat{insOpenHat, kItNoteC5, 40};
const TVoice kClank{insClank, kItNoteC5, 64};
const TVoice kToms{insKick, kItNoteC5, 32};
const TVoice kCrash{insCrash, kItNoteC5, 56};
const TVoice kRiser{insRiser, kItNoteC5, 50};
const TVoice kRiserShort{insRiser, kItNoteC5 + 12, 50};  // twice as fast: 16 rows
const TVoice kSweep{insSweep, kItNoteC5, 44};
const TVoice kWind{insWind, kItNoteC5, 56};
constexpr std::uint8_t kLeadVibrato = 0x62;  // about 4.7 Hz, a few cents deep
const TVoice kLead{insLead, kItNoteC5, 50, 0, kLeadVibrato};
const TVoice kLeadLift{insLead, kItNoteC5, 58, kLift, kLeadVibrato};

// Drum lines, one character per row (X accent, x normal, o ghost).
constexpr std::string_view kHalfKick = "X.........X.............X.......";
constexpr std::string_view kHalfSnare = "................X...............";
constexpr std::string_view kHalfHat8 = "x...x...x...x...x...x...x...x...";
constexpr std::string_view kHalfHat16 = "x.o.x.o.x.o.x.o.x.o.x.o.x.o.x.oo";
constexpr std::string_view kGearKick = "X.........X.....X.........X.X...";
constexpr std::string_view kGearHat = "xoooxoooxoooxoooxoooxoooxoooxooo";
constexpr std::string_view kBreakKick = "X.........X.....";
constexpr std::string_view kBreakSnare = "....X..o....X..o";
constexpr std::string_view kBreakHat = "x.o.x.o.x.o.x.ox";
constexpr std::string_view kTechnoKick = "X.....x...X..x..";
constexpr std::string_view kTechnoSnare = "....X.......X...";
constexpr std::string_view kTechnoHat = "xoxoxoxoxoxoxoxo";
constexpr std::string_view kTechnoOpen = "..x...x...x...x.";
// A scene cut is prepared by this many empty rows (0.16 s).
constexpr int kBreakRows = 2;
constexpr int kLongBreakRows = 4;
// Nothing hits in the 0.24 s before a word lands.
constexpr int kLandClearRows = 3;
// The last eight rows before a change; the camera cuts two rows before it.
constexpr std::string_view kFillSnare = "x.x.xxXX";
constexpr std::string_view kFillClap = "......X.";
constexpr std::string_view kFillToms = "./4 F6 E6 C6 A5";

class TComposer {
public:
  TComposer() : FScore(RowsPerOrder(), kMusicChannels) {}

  TScore& Score() { return FScore; }

  // Pads hold the chords; a voice whose note stays is not struck again, and a
  // voice that moves skips the attack, so chord changes do not dip.
  void Pads(int Order, std::string_view Prog, int Volume) {
    int Row = 0;
    for (const TChordNotes& C : Progression(Prog)) {
      for (int V = 0; V < 3; ++V) {
        TItCell& Cell = FScore.At(Order, Row, chPad1 + V);
        Cell.Volume = Volume;
        if (FPad[static_cast<std::size_t>(V)] == C.Pad[static_cast<std::size_t>(V)]) continue;
        Cell.Note = C.Pad[static_cast<std::size_t>(V)];
        Cell.Sample = insPad;
        if (FPad[static_cast<std::size_t>(V)] != kItNoNote) {
          Cell.Command = ItCommand('O');
          Cell.Param = kPadSustainOffset;
        }
        FPad[static_cast<std::size_t>(V)] = Cell.Note;
      }
      Row += kBarRows;
    }
  }
  void PadsRamp(int Order, int Row, int Rows, int From, int To) {
    for (int V = 0; V < 3; ++V) FScore.Ramp(chPad1 + V, Order, Row, Rows, From, To);
  }

  // One bar of Shape per chord from Row on: one character per row, '0'-'2'
  // the pad's notes an octave up, '3' the lowest two octaves up, else rest;
  // Shape may run over several bars.
  void Arp(int Order, std::string_view Prog, std::string_view Shape, int Volume, int Row = 0) {
    int Bar = 0;
    for (const TChordNotes& C : Progression(Prog)) {
      for (int I = 0; I < kBarRows; ++I) {
        const char D = Shape[static_cast<std::size_t>(Bar * kBarRows + I) % Shape.size()];
        if (D < '0' || D > '3') continue;
        TItCell& Cell = FScore.At(Order, Row + I, chArp);
        Cell.Note = D == '3' ? C.Pad[0] + 24 : C.Pad[static_cast<std::size_t>(D - '0')] + 12;
        Cell.Sample = insPluck;
        Cell.Volume = Volume;
      }
      Row += kBarRows;
      ++Bar;
    }
  }

  // Rhythm per bar: R root, O octave up, F fifth, '^' cut; lower case
  // plays softer.
  void Bass(int Order, std::string_view Prog, std::string_view Rhythm, int Volume, int Channel = chBass,
            int Transpose = 0) {
    int Row = 0;
    for (const TChordNotes& C : Progression(Prog)) {
      for (int I = 0; I < kBarRows; ++I) {
        const char R = Rhythm[static_cast<std::size_t>(I) % Rhythm.size()];
        TItCell& Cell = FScore.At(Order, Row + I, Channel);
        if (R == '^') {
          Cell.Note = kItNoteCut;
          continue;
        }
        const char U = static_cast<char>(R & ~0x20);
        const int Step = U == 'R' ? 0 : U == 'O' ? 12 : U == 'F' ? 7 : -1000;
        if (Step == -1000) continue;
        const bool Soft = R != U;
        Cell.Note = C.Bass + Step + Transpose;
        Cell.Sample = insSubBass;
        Cell.Volume = Soft ? Volume * 2 / 3 : Volume;
      }
      Row += kBarRows;
    }
  }

  // The acid line: Levels gives each bar's filter ('0' soft to '2' hard), so
  // the filter moves; upper case is struck one level brighter.
  void Acid(int Order, std::string_view Prog, std::string_view Line, std::string_view Levels, int Volume) {
    int Row = 0;
    for (const TChordNotes& C : Progression(Prog)) {
      const int Level = Levels[static_cast<std::size_t>(Row / kBarRows) % Levels.size()] - '0';
      for (int I = 0; I < kBarRows; ++I) {
        const char R = Line[static_cast<std::size_t>(I) % Line.size()];
        const char U = static_cast<char>(R & ~0x20);
        const int Step = U == 'R' ? 0 : U == 'O' ? 12 : U == 'F' ? 7 : U == 'S' ? 10 : -1000;
        if (Step == -1000) continue;
        TItCell& Cell = FScore.At(Order, Row + I, chBass);
        Cell.Note = C.Bass + Step;
        Cell.Sample = std::min<int>(insAcidHard, insAcidSoft + Level + (R == U ? 1 : 0));
        Cell.Volume = Volume;
      }
      Row += kBarRows;
    }
  }

  // A chord struck once on the pad channels (which then hold nothing).
  void Stab(int Order, int Row, std::string_view Name, int Volume) {
    const TChordNotes C = Chord(Name);
    for (int V = 0; V < 3; ++V) {
      TItCell& Cell = FScore.At(Order, Row, chPad1 + V);
      Cell.Note = C.Pad[static_cast<std::size_t>(V)] + 12;
      Cell.Sample = insStab;
      Cell.Volume = Volume;
    }
    FPad.fill(kItNoNote);
  }

  // A melody that fills whole orders exactly, so a miscounted bar shows.
  void Phrase(int Channel, int Order, std::string_view Tokens, const TVoice& Voice) {
    const int Rows = FScore.Melody(Channel, Order, 0, Tokens, Voice);
    if (Rows % kMusicRows != 0)
      throw std::logic_error("phrase at order " + std::to_string(Order) + " is " + std::to_string(Rows) + " rows");
  }

  // A drum line repeated over orders First..Last.
  void Drums(int Channel, int First, int Last, std::string_view Hits, const TVoice& Voice) {
    for (int O = First; O <= Last; ++O)
      for (int R = 0; R < FScore.Rows(O); R += static_cast<int>(Hits.size()))
        FScore.Beat(Channel, O, R, Hits.substr(0, std::min(Hits.size(), static_cast<std::size_t>(FScore.Rows(O) - R))),
                    Voice);
  }

  // A drum fill over the last eight rows of an order, and the crash after it.
  void Fill(int Order, bool Crash = true) {
    const int Row = kMusicRows - static_cast<int>(kFillSnare.size());
    for (int R = Row; R < kMusicRows; ++R)
      for (int Ch : {chKick, chSnare, chHat}) FScore.At(Order, R, Ch) = TItCell{};
    FScore.Beat(chSnare, Order, Row, kFillSnare, kSnare);
    FScore.Beat(chCrash, Order, Row, kFillClap, kClap);
    FScore.Melody(chPerc, Order, Row, kFillToms, kToms);
    if (Crash) Hit(Order + 1, 0, true);
  }

  // A new scene: everything but the pads stops for the last Rows rows of the
  // order before, so the cut lands on a breath, then hits with a crash.
  void Cut(int Order, int Rows = kBreakRows) {
    for (int R = kMusicRows - Rows; R < kMusicRows; ++R)
      for (int Ch : {chKick, chSnare, chHat, chPerc, chCrash, chFx, chHit}) FScore.At(Order - 1, R, Ch) = TItCell{};
    for (int Ch : {chBass, chArp, chLead, chDrone, chFx, chCrash}) {
      TItCell& Cell = FScore.At(Order - 1, kMusicRows - Rows, Ch);
      Cell = TItCell{};
      Cell.Note = kItNoteCut;
    }
    Hit(Order, 0, true, 48);
    FScore.Beat(chKick, Order, 0, "X", kKick);
  }

  // A word's first letter lands: its own accent, with nothing struck in the
  // rows before it to take the ear first.
  void Land(int Order, int Row, bool Crash, int Volume) {
    for (int R = std::max(0, Row - kLandClearRows); R < Row; ++R)
      for (int Ch : {chKick, chSnare, chCrash, chHit}) FScore.At(Order, R, Ch) = TItCell{};
    Hit(Order, Row, Crash, Volume);
    FScore.Beat(chKick, Order, Row, "X", kKick);
  }

  // An accent: the impact, with a crash over it when Crash.
  void Hit(int Order, int Row, bool Crash, int Volume = 36) {
    TItCell& Cell = FScore.At(Order, Row, chHit);
    Cell.Note = kItNoteC5;
    Cell.Sample = insImpact;
    Cell.Volume = Volume;
    if (Crash) FScore.Beat(chCrash, Order, Row, "X", kCrash);
  }

private:
  static std::vector<int> RowsPerOrder() {
    std::vector<int> Rows(kMusicOrders, kMusicRows);
    Rows.back() = kMusicTailRows;
    return Rows;
  }

  TScore FScore;
  std::array<int, 3> FPad{kItNoNote, kItNoNote, kItNoNote};
};

// --- The tunes, one token per note: NOTE/ROWS ---------------------------------

// The main theme over Am F C G, two orders a statement.
constexpr std::string_view kThemeA =
    "A4/4 C5/2 E5/4 D5/2 C5/2 D5/2  C5/4 A4/6 ^/2 G4/2 A4/2  G4/4 C5/2 E5/4 G5/4 E5/2  D5/8 B4/4 D5/2 ^/2";
constexpr std::string_view kThemeB =
    "E5/4 A5/4 G5/2 E5/4 D5/2  C5/4 D5/2 C5/2 A4/6 C5/2  E5/4 G5/4 E5/2 C5/4 D5/2  D5/10 ^/2 B4/2 C5/2";
constexpr std::string_view kThemeA2 =
    "A4/4 C5/2 E5/4 D5/2 C5/2 D5/2  C5/4 A4/6 ^/2 G4/2 A4/2  G4/4 C5/2 E5/4 G5/4 A5/2  B5/6 A5/2 G5/4 D5/4";
constexpr std::string_view kThemeB2 =
    "E5/4 A5/4 G5/2 E5/4 D5/2  C5/4 D5/2 E5/2 F5/6 E5/2  E5/4 D5/2 C5/2 G4/4 C5/4  D5/4 B4/4 A4/6 ^/2";

// The answer: quicker notes above the theme, for the chain.
constexpr std::string_view kAnswer1 =
    "E5/2 A5/2 G5/2 E5/2 ./2 C5/2 D5/2 E5/2  F5/4 E5/2 C5/2 A4/4 C5/4  G5/2 E5/2 C5/2 E5/2 G5/4 A5/4  G5/6 F5/2 E5/4 "
    "D5/4";
constexpr std::string_view kAnswer2 =
    "E5/2 A5/2 G5/2 E5/2 ./2 C5/2 D5/2 E5/2  F5/4 A5/4 G5/2 F5/2 E5/4  E5/2 G5/2 C6/4 B5/2 G5/2 E5/4  D5/8 B4/4 ^/4";
constexpr std::string_view kAnswer3 =
    "A5/2 C6/2 B5/2 A5/2 ./2 E5/2 G5/2 A5/2  F5/4 E5/2 C5/2 A4/4 C5/4  G5/2 E5/2 C5/2 E5/2 G5/4 C6/4  B5/6 A5/2 G5/4 "
    "B5/4";
constexpr std::string_view kAnswer4 =
    "C6/4 B5/2 A5/2 E5/4 A5/4  A5/4 G5/2 F5/2 C5/4 F5/4  G5/4 E5/2 C5/2 G5/4 E5/4  D5/8 G5/4 B5/4";
// Over Dm Am F E, climbing out of the chain into the knot.
constexpr std::string_view kBridge = "A5/8 F5/4 D5/4  E5/8 C5/4 A4/4  C5/4 F5/4 A5/4 C6/4  B5/8 G#5/4 ^/4";

// Long notes over the phoenix's breakdown (F G Am Am, F G E E).
constexpr std::string_view kPhoenix =
    "C6/12 A5/4  B5/8 D6/8  C6/16  E5/8 A5/8  A5/12 C6/4  D6/8 B5/8  G#5/16  B5/12 ^/4";

// Words slide in over ten rows from their starts (40 ticks), so the hit for
// a word falls where its first letter lands.
constexpr int kLandingRows = 10;
// Epilogue words fade in over five rows: they are whole from the fifth.
constexpr int kWholeRows = 5;

struct TCue {
  int Order, Row;
};
// Where the title words and the date lines start (the texts' own timing).
constexpr TCue kTitleWords[] = {{1, 56}, {2, 0}, {2, 8}, {2, 24}};
constexpr TCue kDateLines[] = {{4, 0}, {4, 8}, {5, 32}, {5, 40}};

TCue Later(TCue Cue, int Rows) {
  Cue.Row += Rows;
  Cue.Order += Cue.Row / kMusicRows;
  Cue.Row %= kMusicRows;
  return Cue;
}

void Prologue(TComposer& C) {
  TScore& S = C.Score();
  // Order 0: the stars thicken over a drone, wind and a swelling chord.
  S.Melody(chDrone, 0, 0, "A2", {insPad, kItNoteC5, 0});
  S.Ramp(chDrone, 0, 0, 32, 0, 34);
  S.Melody(chBass, 0, 0, "A1", {insSubBass, kItNoteC5, 0});
  S.Ramp(chBass, 0, 0, 48, 0, 30);
  S.Beat(chFx, 0, 0, "X", kWind);
  C.Pads(0, "Am Am Am Am", 0);
  C.PadsRamp(0, 0, 64, 0, 36);
  // Order 1: the first ring, the arpeggio, the rings build into the title.
  C.Pads(1, "Am Am F G", 36);
  S.Beat(chCrash, 1, 0, "o", kCrash);
  C.Arp(1, "Am Am F G", "0123210301232103", 26);
  S.Ramp(chArp, 1, 0, 16, 10, 26);
  S.Beat(chFx, 1, 48, "X", kRiserShort);
  S.Ramp(chDrone, 1, 48, 16, 34, 0);
  S.At(1, 63, chDrone).Note = kItNoteCut;
}

void Intro(TComposer& C) {
  TScore& S = C.Score();
  // Orders 2-3: the half-time beat from a crash; a hit as each title word lands.
  for (int O : {2, 3}) C.Pads(O, "Am F C G", 30);
  C.Arp(2, "Am F C G", "0123210301232103", 28);
  C.Arp(3, "Am F C G", "0.2.1.3.0.2.1.3.", 28);
  S.At(2, 0, chBass).Note = kItNoteCut;
  C.Drums(chKick, 2, 3, kHalfKick, kKick);
  C.Drums(chSnare, 2, 3, kHalfSnare, kSnare);
  C.Drums(chHat, 2, 3, kHalfHat8, kHat);
  // The beat's crash waits for the first word.
  bool First = true;
  for (const TCue& Word : kTitleWords) {
    const TCue At = Later(Word, kLandingRows);
    C.Land(At.Order, At.Row, First, 56);
    First = false;
  }
  C.Bass(3, "Am F C G", "R.......R.....o.", 50);
  // The wreath starts breathing at row 59.
  S.Beat(chFx, 3, 48, "X", kRiserShort);
  C.Fill(3);
  S.Beat(chPerc, 3, 59, "X", kOpenHat);

  // Orders 4-7: the main theme; accents as the four date lines land.
  constexpr std::string_view kThemeArp[] = {"0123210301232103", "0123210301232103", "01232103012.2.1.",
                                            "0123210301232103"};
  for (int O = 4; O <= 7; ++O) {
    C.Pads(O, "Am F C G", 22);
    C.Arp(O, "Am F C G", kThemeArp[O - 4], 22);
    C.Bass(O, "Am F C G", O == 6 ? "R.....R.R...O.o." : "R.....R.R.....o.", 48);
  }
  C.Drums(chKick, 4, 7, kHalfKick, kKick);
  C.Drums(chSnare, 4, 7, kHalfSnare, kSnare);
  C.Drums(chHat, 4, 7, kHalfHat16, kHat);
  C.Phrase(
      chLead, 4,
      std::string(kThemeA) + " " + std::string(kThemeB) + " " + std::string(kThemeA2) + " " + std::string(kThemeB2),
      kLead);
  for (const TCue& Line : kDateLines) {
    const TCue At = Later(Line, kLandingRows);
    C.Land(At.Order, At.Row, At.Order == 5 && At.Row < 48, 48);
  }
  C.Hit(6, 0, false, 30);  // the theme again
  S.Beat(chFx, 7, 48, "X", kRiserShort);
  C.Fill(7);
}

void Industry(TComposer& C) {
  TScore& S = C.Score();
  // Orders 8-11: the gear machine: bright clanks on the offbeats, a ride of
  // open hats, a bass ostinato kept low in the mix; each order turns a gear more.
  constexpr std::string_view kClanks[] = {
      "./2 A5:60/4 A5:40/4 E6:64/4 A5:40/2",
      "./2 A5:60/4 E6:44/4 A5:64/4 C6:40/2",
      "./2 E6:60/2 A5:44/2 A5:40/4 E6:64/2 A6:44/2 A5:40/2",
      "./2 A6:56/2 E6:44/2 A5:60/4 E6:64/2 C6:44/2 A5:40/2",
  };
  constexpr std::string_view kGearArp[] = {"3.0.3.1.3.2.3.0.", "3.0.3.1.3.2.3.0.3.1.3.0.3.2.1.0.", "3..0..3..1..3.2.",
                                           "3210321032103213"};
  constexpr std::string_view kGearBass[] = {"RrO.RrO.RrO.RfO.", "RrO.RrO.RrO.RfO.", "R.O.RrO.R.O.RfOf",
                                            "RrO.R.OrRrO.RfO."};
  const TVoice Ride{insOpenHat, kItNoteC5 + 12, 60};
  for (int O = 8; O <= 11; ++O) {
    C.Pads(O, "Dm Am F E", 20);
    C.Arp(O, "Dm Am F E", kGearArp[O - 8], 28);
    C.Bass(O, "Dm Am F E", kGearBass[O - 8], 42);
    for (int Bar = 0; Bar < 4; ++Bar) S.Melody(chPerc, O, Bar * kBarRows, kClanks[O - 8], kClank);
  }
  C.Drums(chKick, 8, 11, kGearKick, {insKick, kItNoteC5, 58});
  C.Drums(chHat, 8, 11, kGearHat, {insClosedHat, kItNoteC5, 64});
  C.Drums(chSnare, 8, 11, kHalfSnare, kClap);
  C.Drums(chFx, 9, 11, "..x...x...x...x.", Ride);
  for (int R = 48; R < kMusicRows; ++R) S.At(11, R, chFx) = TItCell{};
  S.Beat(chFx, 11, 48, "X", kRiserShort);
  C.Fill(11);
}

void Chain(TComposer& C) {
  TScore& S = C.Score();
  // Orders 12-16: the chain: full-time drums, the lead answers the theme;
  // the pluck thins out under the quick answer and changes its figure.
  constexpr std::string_view kChainArp[] = {"0..1..2..3..2..1", "0...2...1...3...", "0.1...2.3...1.2.",
                                            "3..2..1..0..1.2.", "0.1.2.3.2.1.0.3."};
  for (int O = 12; O <= 15; ++O) {
    C.Pads(O, "Am F C G", 16);
    C.Arp(O, "Am F C G", kChainArp[O - 12], 22);
    C.Bass(O, "Am F C G", O % 2 ? "R.....R...R.F.O." : "R.....R...R...O.", 40);
  }
  C.Pads(16, "Dm Am F E", 24);
  C.Arp(16, "Dm Am F E", kChainArp[4], 22);
  C.Bass(16, "Dm Am F E", "R.....R...R...O.", 48);
  C.Drums(chKick, 12, 16, kBreakKick, kKick);
  C.Drums(chSnare, 12, 16, kBreakSnare, kSnare);
  C.Drums(chHat, 12, 16, kBreakHat, kHat);
  C.Phrase(chLead, 12,
           std::string(kAnswer1) + " " + std::string(kAnswer2) + " " + std::string(kAnswer3) + " " +
               std::string(kAnswer4) + " " + std::string(kBridge),
           kLead);
  S.Beat(chFx, 16, 32, "X", kRiser);
  C.Fill(15, false);
  C.Fill(16);
}

void Techno(TComposer& C) {
  TScore& S = C.Score();
  // Orders 17-21: the knot: the hardest beat, the acid line opening and
  // closing its filter bar by bar, chord stabs, a pluck spread wide.
  constexpr std::string_view kProg[] = {"Am Am F G", "Am Am F G", "Dm Dm F E", "Am Am F G", "Dm Am F E"};
  constexpr std::string_view kAcidA = "R.rOr.rRf.rOr.Sr";
  constexpr std::string_view kAcidB = "RrOrR.fRr.OrSrOr";
  constexpr std::string_view kFilter[] = {"0011", "0121", "1221", "2110", "0120"};
  constexpr std::string_view kTechnoArp[] = {"3..0..3..1..3.2.", "3..0..3..1..3.2.", "3.0..3.1..3.2.3.",
                                             "3..0..3..1..3.2.", "3.0..3.1..3.2.3."};
  for (int O = 17; O <= 21; ++O) {
    const std::string_view P = kProg[O - 17];
    C.Acid(O, P, O % 2 ? kAcidA : kAcidB, kFilter[O - 17], 44);
    C.Bass(O, P, "R...............", 30, chDrone, -12);  // the sub an octave down
    C.Arp(O, P, kTechnoArp[O - 17], 22);
    // Stabs on the offbeats, from each bar's chord.
    const std::vector<std::string_view> Names = Words(P);
    for (int Bar = 0; Bar < 4; ++Bar)
      for (int R : {2, 7, 10}) C.Stab(O, Bar * kBarRows + R, Names[static_cast<std::size_t>(Bar)], R == 2 ? 30 : 22);
  }
  C.Drums(chKick, 17, 21, kTechnoKick, kKick);
  C.Drums(chSnare, 17, 21, kTechnoSnare, kSnare);
  C.Drums(chHat, 17, 21, kTechnoHat, kHat);
  C.Drums(chPerc, 17, 21, kTechnoOpen, kOpenHat);
  C.Drums(chFx, 19, 20, "....X.......X...", kClap);
  C.Hit(17, 0, false);
  // The camera cuts two rows before orders 18, 19 and 20.
  for (int O : {17, 18, 19}) C.Fill(O);
  C.Hit(19, 0, true);  // "This is not a joke compo!"
  // The last bar of the knot empties into the phoenix.
  for (int R = 48; R < kMusicRows; ++R)
    for (int Ch : {chKick, chSnare, chHat, chPerc, chFx, chArp}) S.At(21, R, Ch) = TItCell{};
  S.Beat(chFx, 21, 48, "X", kSweep);
  S.At(21, 48, chBass).Note = kItNoteCut;
  S.At(21, 48, chDrone).Note = kItNoteCut;
}

// Under the lifted theme a line of its own, in the gaps of the tune: written
// in A minor over Am F C G and played a whole tone up.
constexpr std::string_view kCounterA = "C4/6 E4/6 A4/4  A4/6 C5/6 F4/4  G4/6 E4/6 C4/4  D4/6 G4/6 B4/4";
constexpr std::string_view kCounterB = "E4/4 A4/4 C5/6 B4/2  C5/4 A4/4 F4/6 G4/2  E4/4 G4/4 C5/6 D5/2  B4/8 D5/4 G4/4";

void Phoenix(TComposer& C) {
  TScore& S = C.Score();
  // Orders 22-23: the breakdown: no kick, pads and long lead notes.
  C.Pads(22, "F G Am Am", 34);
  C.Pads(23, "F G E E", 34);
  C.Arp(22, "F G Am Am", "0...1...2...3...", 24);
  C.Arp(23, "F G E E", "0...1...2...3...", 24);
  C.Bass(22, "F G Am Am", "R...............", 44);
  C.Bass(23, "F G E E", "R...............", 44);
  C.Drums(chHat, 22, 23, kHalfHat8, kHat);
  C.Drums(chSnare, 23, 23, kHalfSnare, kClap);
  C.Phrase(chLead, 22, kPhoenix, kLead);
  C.Hit(22, 0, false);
  // Orders 24-25: the build: the cut at 24, the beat back, the theme an
  // octave down climbing back towards the lift.
  C.Pads(24, "Am F C G", 28);
  C.Pads(25, "Am F C G", 32);
  C.Arp(24, "Am F C G", "0...1...2...3...", 22);
  C.Arp(25, "Am F C G", "0.1.2.3.0.1.2.3.", 24);
  C.Bass(24, "Am F C G", "R.......R.......", 54);
  C.Bass(25, "Am F C G", "R...R...R...R.O.", 56);
  C.Drums(chKick, 24, 25, kHalfKick, kKick);
  C.Drums(chSnare, 24, 24, kHalfSnare, kSnare);
  C.Drums(chHat, 24, 24, kHalfHat8, kHat);
  C.Drums(chHat, 25, 25, kHalfHat16, kHat);
  C.Phrase(chLead, 24, std::string(kThemeA) + " " + std::string(kThemeB), {insLead, kItNoteC5, 46, -12, kLeadVibrato});
  C.Hit(24, 0, true);
  S.Beat(chSnare, 25, 0, "................X...............", kSnare);
  S.Beat(chSnare, 25, 32, "x.x.x.x.x.x.x.x.xxxxxxxxxxxxXXXX", kSnare);
  S.Ramp(chSnare, 25, 32, 32, 24, 60);
  S.Beat(chFx, 25, 32, "X", kRiser);

  // Orders 26-30: the lift to B minor, the theme at its biggest over a
  // counter-line of its own.
  constexpr std::string_view kLiftArp[] = {"0123210301232103", "0123210301232103", "0.1232103.123210",
                                           "0.12.3.210.12.3.", "0.1232103.123210"};
  for (int O = 26; O <= 30; ++O) {
    C.Pads(O, "Bm G D A", 50);
    C.Arp(O, "Bm G D A", kLiftArp[O - 26], 28);
    C.Bass(O, "Bm G D A", O % 2 ? "R.....R...R.F.O." : "R.....R...R...O.", 62);
  }
  C.Drums(chKick, 26, 30, kBreakKick, kKick);
  C.Drums(chSnare, 26, 30, kBreakSnare, kSnare);
  C.Drums(chFx, 26, 30, kTechnoSnare, kClap);
  C.Drums(chHat, 26, 30, kBreakHat, kHat);
  C.Drums(chPerc, 26, 30, kTechnoOpen, kOpenHat);
  C.Phrase(chLead, 26,
           std::string(kThemeA) + " " + std::string(kThemeB) + " " + std::string(kThemeA2) + " " +
               std::string(kThemeB2) + " " + std::string(kAnswer4),
           kLeadLift);
  // The counter-line climbs an octave for its last answer.
  const TVoice Counter{insLead, kItNoteC5, 56, kLift};
  C.Phrase(chDrone, 26, std::string(kCounterA) + " " + std::string(kCounterB) + " " + std::string(kCounterA), Counter);
  C.Phrase(chDrone, 29, kCounterB, {insLead, kItNoteC5, 48, kLift + 12});
  C.Phrase(chDrone, 30, kCounterA, Counter);
  for (int O = 26; O <= 30; ++O)
    for (int Bar = 1; Bar < 4; Bar += 2) S.Beat(chCrash, O, Bar * kBarRows, "o", kCrash);
  C.Hit(26, 0, true);
  C.Fill(27);  // the cut at 28
  C.Fill(29, false);
  for (int R = 56; R < kMusicRows; ++R) S.At(30, R, chFx) = TItCell{};
  C.Fill(30, false);
  S.Melody(chLead, 31, 0, "^/2", kLead);  // the last note rings into the epilogue
  S.At(31, 0, chDrone).Note = kItNoteCut;
}

void Epilogue(TComposer& C) {
  TScore& S = C.Score();
  // Orders 31-32: calm, half-time, back in A minor.
  for (int O : {31, 32}) {
    C.Pads(O, "Fmaj7 G Em7 Am", 32);
    // A note as each word fading in shows (they start four rows apart).
    C.Arp(O, "Fmaj7", "....0...1...2...", 30);
    C.Arp(O, "G Em7 Am", O == 31 ? "0.....2.....1..." : "3.....2.....1...", 28, kBarRows);
    C.Bass(O, "Fmaj7 G Em7 Am", "R.......r.......", 44);
  }
  C.Hit(31, 0, false, 40);
  C.Drums(chHat, 31, 32, kHalfHat8, {insClosedHat, kItNoteC5, 30});
  C.Drums(chKick, 32, 32, "X...................x...........", {insKick, kItNoteC5, 44});
  C.Drums(chSnare, 32, 32, kHalfSnare, {insSnare, kItNoteC5, 36});

  // Order 33: a stab for every question word where it is whole, the last
  // hit on "Good?".
  constexpr std::string_view kQuestion[] = {"Am", "Am", "F", "F", "G", "G"};
  for (int I = 0; I < 6; ++I) {
    C.Stab(33, 8 * I + kWholeRows, kQuestion[I], 44);
    S.Beat(chKick, 33, 8 * I + kWholeRows, "x", kKick);
    S.Beat(chCrash, 33, 8 * I + kWholeRows, "o", kCrash);
  }
  C.Arp(33, "Am F G E", "....3.......3...", 34);
  C.Stab(33, 48 + kWholeRows, "E", 58);
  S.Beat(chKick, 33, 48 + kWholeRows, "X", kKick);
  C.Hit(33, 48 + kWholeRows, true);
  S.Melody(chDrone, 33, 0, "A2/16 F2/16 G2/16 E2/16", {insPad, kItNoteC5, 30});
  C.Bass(33, "Am F G E", "R.......R.......", 46);
  S.Beat(chHat, 33, 0, "x...x...x...x...x...x...x...x...x...x...x...x...", {insClosedHat, kItNoteC5, 30});

  // Order 34: the outro thins out; order 35 leads back into order 0.
  C.Pads(34, "Fmaj7 G Am Am", 30);
  C.PadsRamp(34, 32, 32, 30, 20);
  C.Arp(34, "Fmaj7 G Am Am", "0...1...2...3...", 24);
  S.Ramp(chArp, 34, 32, 32, 24, 10);
  C.Bass(34, "Fmaj7 G Am Am", "R...............", 40);
  S.At(33, 63, chDrone).Note = kItNoteCut;
  C.Pads(35, "Am Am", 20);
  C.PadsRamp(35, 0, kMusicTailRows, 20, 2);
  S.Melody(chDrone, 35, 0, "A2", {insPad, kItNoteC5, 24});
  S.Ramp(chDrone, 35, 0, kMusicTailRows, 24, 2);
  S.Ramp(chBass, 35, 0, kMusicTailRows, 40, 4);
  TItCell& Jump = S.At(35, kMusicTailRows - 1, chHit);
  Jump.Command = ItCommand('B');
  Jump.Param = 0;
}

// The orders that start a key (A minor, the lift's B minor, A minor again):
// echoes stay inside one, and the echo channels fall silent where one starts.
constexpr int kKeyStarts[] = {0, 26, 31, kMusicOrders};

void Echoes(TScore& S) {
  for (std::size_t K = 0; K + 1 < std::size(kKeyStarts); ++K) {
    S.Echo(chLead, chLeadEcho, 3, 0.45, kKeyStarts[K], kKeyStarts[K + 1] - 1);
    S.Echo(chArp, chArpEcho, 3, 0.5, kKeyStarts[K], kKeyStarts[K + 1] - 1);
    if (K > 0)
      for (int Ch : {chLeadEcho, chArpEcho}) S.At(kKeyStarts[K], 0, Ch).Note = kItNoteCut;
  }
}

// Techno is wide: its pluck hard left and the echo hard right, the hats
// pulled apart; all go back to their places at the phoenix. Set after the
// echoes, which copy commands. Pans 0 left to 64 right, as the channels'.
constexpr int kPanScale = 4;  // to the X command's 0..255
constexpr int kMaxPan = 255;
constexpr int kWideFrom = 17, kWideTo = 22;

void Widen(TScore& S) {
  const std::pair<int, int> Wide[] = {{chArp, 4}, {chArpEcho, 60}, {chHat, 48}, {chPerc, 16}};
  auto Pan = [&](int Order, int Ch, int To) {
    TItCell& Cell = S.At(Order, 0, Ch);
    Cell.Command = ItCommand('X');
    Cell.Param = static_cast<std::uint8_t>(std::min(kMaxPan, To * kPanScale));
  };
  for (auto [Ch, To] : Wide) {
    Pan(kWideFrom, Ch, To);
    Pan(kWideTo, Ch, kChannelPans[static_cast<std::size_t>(Ch)]);
  }
}
}  // namespace

TItModule ComposeMusic() {
  TComposer C;
  Prologue(C);
  Intro(C);
  Industry(C);
  Chain(C);
  Techno(C);
  Phoenix(C);
  Epilogue(C);
  for (int Order : {8, 12, 17, 22, 26}) C.Cut(Order);
  C.Cut(31, kLongBreakRows);  // out of the loudest part into the quietest
  Echoes(C.Score());
  Widen(C.Score());

  TItModule M;
  M.Name = "quil9inv";
  M.Speed = kMusicSpeed;
  M.Tempo = kMusicTempo;
  M.GlobalVolume = kGlobalVolume;
  M.MixVolume = kMixVolume;
  for (int Pan : kChannelPans) M.Channels.push_back({Pan, kItMaxVolume});
  M.Samples = SynthesiseInstruments();
  for (std::size_t I = 0; I < M.Samples.size(); ++I) M.Samples[I].GlobalVolume = kSampleLevels[I];
  M.Patterns = C.Score().TakePatterns();
  for (int O = 0; O < kMusicOrders; ++O) M.Orders.push_back(static_cast<std::uint8_t>(O));
  return M;
}

std::vector<std::uint8_t> BuildMusicModule() { return WriteItModule(ComposeMusic()); }
