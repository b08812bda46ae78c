// Impulse Tracker module writer: sample mode (no instruments), mono signed
// 16-bit samples, packed patterns. Notes count semitones from C-0 (C-5 = 60).
// Invalid input (counts, ranges, loops) throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kItMaxChannels = 64;
constexpr int kItMaxSamples = 99;
constexpr int kItMaxPatterns = 200;
constexpr int kItMaxOrders = 255;  // the writer appends the end marker
constexpr int kItMaxRows = 200;
constexpr int kItMaxNote = 119;
constexpr int kItNoteC5 = 60;
constexpr int kItNoteCut = 254;
constexpr int kItNoteOff = 255;
constexpr int kItNoNote = -1;
constexpr int kItNoVolume = -1;
constexpr int kItMaxVolume = 64;  // volume column, sample and channel volume
constexpr int kItMaxGlobalVolume = 128;
constexpr int kItPanCentre = 32;  // pans run 0 (left) to 64 (right)
constexpr std::uint8_t kItOrderSkip = 254;

// Effect command numbers: letter - 'A' + 1 ("B" = position jump = 2).
constexpr std::uint8_t ItCommand(char Letter) { return static_cast<std::uint8_t>(Letter - 'A' + 1); }

struct TItCell {
  int Note = kItNoNote;      // 0..119, kItNoteCut, kItNoteOff or kItNoNote
  int Sample = 0;            // 1-based; 0 none
  int Volume = kItNoVolume;  // volume column byte: 0..64 volume, 128..192 pan
  std::uint8_t Command = 0;  // 0 none, else ItCommand(letter)
  std::uint8_t Param = 0;

  bool Empty() const { return Note == kItNoNote && Sample == 0 && Volume == kItNoVolume && Command == 0; }
};

class TItPattern {
public:
  TItPattern(int Rows, int Channels);

  int Rows() const { return FRows; }
  int Channels() const { return FChannels; }
  TItCell& At(int Row, int Channel) { return FCells[Index(Row, Channel)]; }
  const TItCell& At(int Row, int Channel) const { return FCells[Index(Row, Channel)]; }

private:
  std::size_t Index(int Row, int Channel) const;

  int FRows;
  int FChannels;
  std::vector<TItCell> FCells;
};

struct TItSample {
  std::string Name;  // up to 25 characters are kept
  std::vector<std::int16_t> Pcm;
  std::uint32_t C5Speed = 44100;    // frames per second when played at C-5
  int Volume = kItMaxVolume;        // default volume 0..64
  int GlobalVolume = kItMaxVolume;  // 0..64
  bool Loop = false;
  std::uint32_t LoopBegin = 0;  // frames; the loop end is exclusive
  std::uint32_t LoopEnd = 0;
};

struct TItChannel {
  int Pan = kItPanCentre;     // 0..64
  int Volume = kItMaxVolume;  // 0..64
};

struct TItModule {
  std::string Name;  // up to 25 characters are kept
  int Speed = 6;     // ticks per row
  int Tempo = 125;   // a tick lasts 2.5 / Tempo seconds
  int GlobalVolume = kItMaxGlobalVolume;
  int MixVolume = 48;                // 0..128, scales the whole output
  std::vector<TItChannel> Channels;  // every pattern has this many channels
  std::vector<std::uint8_t> Orders;  // pattern numbers or kItOrderSkip
  std::vector<TItSample> Samples;
  std::vector<TItPattern> Patterns;
};

// The module as the bytes of an .it file.
std::vector<std::uint8_t> WriteItModule(const TItModule& Module);
