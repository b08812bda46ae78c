// A score under construction: one pattern per order, written as text lines
// one row per token or character, so the piece reads like a tracker sheet.
// Lines run on across order boundaries; a line past the last row throws.
#pragma once

#include <string_view>
#include <vector>

#include "music/ItWriter.h"

// Scientific pitch ("A4" = 440 Hz, "C#5", "Bb3") as an IT note (C4 = C-5).
int NoteNumber(std::string_view Name);

// What a line plays: the sample, its note for unpitched hits, the volume of a
// normal hit, a transposition in semitones for note lines, and the vibrato
// (Hxy parameter, 0 none) that long notes of a line take after their onset.
struct TVoice {
  int Sample = 0;
  int Note = kItNoteC5;
  int Volume = kItMaxVolume;
  int Transpose = 0;
  std::uint8_t Vibrato = 0;
};

constexpr int kVibratoMinRows = 6;  // notes this long or longer sing
constexpr int kVibratoDelayRows = 2;

class TScore {
public:
  TScore(const std::vector<int>& RowsPerOrder, int Channels);

  int Orders() const { return static_cast<int>(FPatterns.size()); }
  int Rows(int Order) const { return FPatterns[static_cast<std::size_t>(Order)].Rows(); }
  TItCell& At(int Order, int Row, int Channel);

  // Space-separated tokens: NOTE[:VOL][/ROWS], "./ROWS" rests, "^/ROWS"
  // fades the note out within a row (and cuts it on the next row when the
  // rest lasts longer); ROWS (default 1) is how long the token lasts.
  // Returns the rows used.
  int Melody(int Channel, int Order, int Row, std::string_view Tokens, const TVoice& Voice);
  // One character per row: X accent, x normal, o ghost, anything else rests.
  void Beat(int Channel, int Order, int Row, std::string_view Hits, const TVoice& Voice);
  // Sets the volume column row by row from one level to another.
  void Ramp(int Channel, int Order, int Row, int Rows, int From, int To);
  // Repeats a channel's notes and fades on another, Delay rows later and
  // quieter, over whole orders (the echo the tracker has no effect for).
  // Echoes that would fall past LastOrder are dropped, so that none sounds
  // in the next section's key.
  void Echo(int From, int To, int Delay, double Gain, int FirstOrder, int LastOrder);

  std::vector<TItPattern> TakePatterns() { return std::move(FPatterns); }

private:
  // Advances (Order, Row) by Rows; throws past the end.
  void Advance(int& Order, int& Row, int Rows) const;

  std::vector<TItPattern> FPatterns;
};
