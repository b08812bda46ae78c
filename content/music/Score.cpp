#include "music/Score.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSemitonesPerOctave = 12;
constexpr int kItOctaveOffset = 1;            // IT octave of scientific C4 is 5
constexpr std::uint8_t kReleaseSlide = 0x0E;  // D0E: down 14 a tick, 42 a row at speed 4

// Share of a line's volume for each hit character.
int HitVolume(char C, int Volume) {
  switch (C) {
    case 'X':
      return Volume;
    case 'x':
      return Volume * 3 / 4;
    case 'o':
      return Volume * 2 / 5;
    default:
      return -1;
  }
}

int ParseInt(std::string_view S) {
  if (S.empty()) throw std::invalid_argument("missing number in score token");
  int V = 0;
  for (char C : S) {
    if (C < '0' || C > '9') throw std::invalid_argument("bad number in score token: " + std::string(S));
    V = V * 10 + (C - '0');
  }
  return V;
}

}  // namespace

int NoteNumber(std::string_view Name) {
  static constexpr int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
  if (Name.size() < 2 || Name[0] < 'A' || Name[0] > 'G') throw std::invalid_argument("bad note: " + std::string(Name));
  int Semitone = kLetter[Name[0] - 'A'];
  std::size_t I = 1;
  // An accidental may cross the octave: Cb4 is 60 - 1 = 59, just below C4.
  if (Name[I] == '#') ++Semitone, ++I;
  else if (Name[I] == 'b') --Semitone, ++I;
  const int Octave = ParseInt(Name.substr(I));
  const int Note = (Octave + kItOctaveOffset) * kSemitonesPerOctave + Semitone;
  if (Note < 0 || Note > kItMaxNote) throw std::invalid_argument("note out of range: " + std::string(Name));
  return Note;
}

TScore::TScore(const std::vector<int>& RowsPerOrder, int Channels) {
  for (int Rows : RowsPerOrder) FPatterns.emplace_back(Rows, Channels);
}

TItCell& TScore::At(int Order, int Row, int Channel) {
  if (Order < 0 || Order >= Orders()) throw std::out_of_range("order outside the score");
  return FPatterns[static_cast<std::size_t>(Order)].At(Row, Channel);
}

void TScore::Advance(int& Order, int& Row, int Rows) const {
  // Orders may differ in length, so rows are taken off one order at a time: row 60 plus 10 in a
  // 64-row order is row 6 of the next. Stopping just past the last order is allowed, as a line may
  // fill it exactly; the next At throws.
  Row += Rows;
  while (Order < Orders() && Row >= this->Rows(Order)) Row -= this->Rows(Order++);
}

int TScore::Melody(int Channel, int Order, int Row, std::string_view Tokens, const TVoice& Voice) {
  int Used = 0;
  while (!Tokens.empty()) {
    const std::size_t Space = Tokens.find(' ');
    std::string_view T = Tokens.substr(0, Space);
    Tokens = Space == std::string_view::npos ? std::string_view() : Tokens.substr(Space + 1);
    if (T.empty()) continue;
    int Length = 1;
    // The length is cut off before the volume, since it stands last: "A5:60/4" gives 4 rows, then
    // volume 60, then the note A5.
    if (const std::size_t Slash = T.find('/'); Slash != std::string_view::npos) {
      Length = ParseInt(T.substr(Slash + 1));
      T = T.substr(0, Slash);
    }
    int Volume = Voice.Volume;
    if (const std::size_t Colon = T.find(':'); Colon != std::string_view::npos) {
      Volume = ParseInt(T.substr(Colon + 1));
      T = T.substr(0, Colon);
    }
    if (T == "^") {
      // A fast fade rather than a cut, which clicks; silence after it.
      TItCell& C = At(Order, Row, Channel);
      C.Command = ItCommand('D');
      C.Param = kReleaseSlide;
      if (Length > 1) {
        int NextOrder = Order, NextRow = Row;
        Advance(NextOrder, NextRow, 1);
        At(NextOrder, NextRow, Channel).Note = kItNoteCut;
      }
    } else if (T != ".") {
      TItCell& C = At(Order, Row, Channel);
      C.Note = NoteNumber(T) + Voice.Transpose;
      C.Sample = Voice.Sample;
      C.Volume = Volume;
      if (Voice.Vibrato && Length >= kVibratoMinRows) {
        // The tracker's vibrato lasts only the rows that carry it.
        int VO = Order, VR = Row;
        Advance(VO, VR, kVibratoDelayRows);
        // A 6-row note carries vibrato on its rows 2 to 5. The last Advance may leave the score,
        // which does no harm because no At follows it.
        for (int I = kVibratoDelayRows; I < Length; ++I, Advance(VO, VR, 1)) {
          TItCell& V = At(VO, VR, Channel);
          V.Command = ItCommand('H');
          V.Param = Voice.Vibrato;
        }
      }
    }
    Advance(Order, Row, Length);
    Used += Length;
  }
  return Used;
}

void TScore::Beat(int Channel, int Order, int Row, std::string_view Hits, const TVoice& Voice) {
  for (char H : Hits) {
    // Rests leave the cell as it was, so a line can be laid over earlier ones.
    if (const int V = HitVolume(H, Voice.Volume); V >= 0) {
      TItCell& C = At(Order, Row, Channel);
      C.Note = Voice.Note;
      C.Sample = Voice.Sample;
      C.Volume = V;
    }
    Advance(Order, Row, 1);
  }
}

void TScore::Ramp(int Channel, int Order, int Row, int Rows, int From, int To) {
  for (int I = 0; I < Rows; ++I) {
    // From falls on the first row and To on the last: 0 to 34 over 32 rows gives 1 on row 1 and 34
    // on row 31. The max keeps a single row from dividing by zero.
    At(Order, Row, Channel).Volume = From + (To - From) * I / std::max(1, Rows - 1);
    Advance(Order, Row, 1);
  }
}

void TScore::Echo(int From, int To, int Delay, double Gain, int FirstOrder, int LastOrder) {
  for (int O = FirstOrder; O <= LastOrder; ++O)
    for (int R = 0; R < Rows(O); ++R) {
      const TItCell Src = At(O, R, From);
      if (Src.Note == kItNoNote && Src.Command == 0) continue;
      int EO = O, ER = R;
      Advance(EO, ER, Delay);
      // Later source rows would land later still, so the whole echo can stop here.
      if (EO > LastOrder) return;
      TItCell& Dst = At(EO, ER, To);
      Dst.Note = Src.Note;
      Dst.Command = Src.Command;
      Dst.Param = Src.Param;
      // Cuts and rows with only a command take no sample or volume, which would disturb the fading
      // note. A note without a volume counts as 64, so a gain of 0.5 gives 32.
      if (Src.Note != kItNoteCut && Src.Note != kItNoNote) {
        Dst.Sample = Src.Sample;
        Dst.Volume = static_cast<int>(std::lround((Src.Volume == kItNoVolume ? kItMaxVolume : Src.Volume) * Gain));
      }
    }
}
