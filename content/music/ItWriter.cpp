#include "music/ItWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr std::size_t kHeaderSize = 0xC0;
constexpr std::size_t kSampleHeaderSize = 0x50;
constexpr std::size_t kPatternHeaderSize = 8;
constexpr std::size_t kNameField = 26;  // 25 characters and a zero
constexpr std::size_t kDosNameField = 12;
constexpr std::uint8_t kOrderEnd = 255;
constexpr std::uint16_t kTrackerVersion = 0x0214;
constexpr std::uint16_t kFlagStereo = 1;
constexpr std::uint16_t kFlagLinearSlides = 8;
constexpr std::uint8_t kChannelDisabled = 128;  // added to a channel's pan
constexpr int kSeparation = 128;
constexpr std::uint8_t kSampleFlagPresent = 1;
constexpr std::uint8_t kSampleFlag16Bit = 2;
constexpr std::uint8_t kSampleFlagLoop = 16;
constexpr std::uint8_t kConvertSigned = 1;
constexpr int kMaxVolumeColumn = 212;  // volume column bytes above are unused

// Packed pattern data: a channel byte (channel + 1, bit 7 when a new mask
// follows), the mask, then the fields the mask names; 0 ends a row.
constexpr std::uint8_t kChannelMaskFollows = 0x80;
constexpr std::uint8_t kMaskNote = 1, kMaskSample = 2, kMaskVolume = 4, kMaskCommand = 8;
constexpr int kMaskRepeatShift = 4;  // bits 16..128: repeat the channel's last field

class TBytes {
public:
  explicit TBytes(std::vector<std::uint8_t>& Out) : FOut(Out) {}
  void U8(int V) { FOut.push_back(static_cast<std::uint8_t>(V)); }
  void U16(unsigned V) {
    U8(V & 0xFF);
    U8(V >> 8 & 0xFF);
  }
  void U32(std::uint32_t V) {
    U16(V & 0xFFFF);
    U16(V >> 16);
  }
  void Text(const std::string& S, std::size_t Field) {
    const std::size_t N = std::min(S.size(), Field - 1);
    FOut.insert(FOut.end(), S.begin(), S.begin() + static_cast<std::ptrdiff_t>(N));
    FOut.insert(FOut.end(), Field - N, 0);
  }
  void PatchU32(std::size_t At, std::uint32_t V) {
    for (int I = 0; I < 4; ++I) FOut[At + static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(V >> (8 * I));
  }
  void PatchU16(std::size_t At, unsigned V) {
    FOut[At] = static_cast<std::uint8_t>(V);
    FOut[At + 1] = static_cast<std::uint8_t>(V >> 8);
  }
  std::size_t Size() const { return FOut.size(); }

private:
  std::vector<std::uint8_t>& FOut;
};

void Require(bool Ok, const char* What) {
  if (!Ok) throw std::invalid_argument(What);
}

// Both ends are included.
bool InRange(int V, int Lo, int Hi) { return V >= Lo && V <= Hi; }

void Validate(const TItModule& M) {
  const int Channels = static_cast<int>(M.Channels.size());
  Require(InRange(Channels, 1, kItMaxChannels), "channel count out of range");
  Require(M.Samples.size() <= kItMaxSamples, "too many samples");
  Require(!M.Patterns.empty() && M.Patterns.size() <= kItMaxPatterns, "pattern count out of range");
  Require(!M.Orders.empty() && M.Orders.size() <= kItMaxOrders, "order count out of range");
  Require(InRange(M.Speed, 1, 255) && InRange(M.Tempo, 32, 255), "speed or tempo out of range");
  Require(InRange(M.GlobalVolume, 0, kItMaxGlobalVolume) && InRange(M.MixVolume, 0, 128), "volume out of range");
  for (const TItChannel& C : M.Channels)
    Require(InRange(C.Pan, 0, 64) && InRange(C.Volume, 0, kItMaxVolume), "channel pan or volume out of range");
  for (std::uint8_t O : M.Orders) Require(O == kItOrderSkip || O < M.Patterns.size(), "order names a missing pattern");
  for (const TItSample& S : M.Samples) {
    Require(InRange(S.Volume, 0, kItMaxVolume) && InRange(S.GlobalVolume, 0, kItMaxVolume),
            "sample volume out of range");
    Require(S.C5Speed > 0, "sample speed is zero");
    if (S.Loop) Require(S.LoopBegin < S.LoopEnd && S.LoopEnd <= S.Pcm.size(), "sample loop outside the sample");
  }
  for (const TItPattern& P : M.Patterns) {
    Require(P.Channels() == Channels, "pattern channel count differs from the module's");
    for (int R = 0; R < P.Rows(); ++R)
      for (int C = 0; C < Channels; ++C) {
        const TItCell& Cell = P.At(R, C);
        Require(Cell.Note == kItNoNote || InRange(Cell.Note, 0, kItMaxNote) || Cell.Note == kItNoteCut ||
                    Cell.Note == kItNoteOff,
                "note out of range");
        Require(InRange(Cell.Sample, 0, static_cast<int>(M.Samples.size())), "cell names a missing sample");
        Require(Cell.Volume == kItNoVolume || InRange(Cell.Volume, 0, kMaxVolumeColumn), "volume column out of range");
      }
  }
}

void WriteHeader(TBytes& B, const TItModule& M) {
  B.U8('I');
  B.U8('M');
  B.U8('P');
  B.U8('M');
  B.Text(M.Name, kNameField);
  B.U16(0);  // row highlight: none
  B.U16(static_cast<unsigned>(M.Orders.size() + 1));
  B.U16(0);  // instruments: sample mode
  B.U16(static_cast<unsigned>(M.Samples.size()));
  B.U16(static_cast<unsigned>(M.Patterns.size()));
  B.U16(kTrackerVersion);
  B.U16(kTrackerVersion);
  B.U16(kFlagStereo | kFlagLinearSlides);
  B.U16(0);  // special: no message, no history
  B.U8(M.GlobalVolume);
  B.U8(M.MixVolume);
  B.U8(M.Speed);
  B.U8(M.Tempo);
  B.U8(kSeparation);
  B.U8(0);   // pitch wheel depth
  B.U16(0);  // message length
  B.U32(0);  // message offset
  B.U32(0);  // reserved
  for (int C = 0; C < kItMaxChannels; ++C)
    B.U8(C < static_cast<int>(M.Channels.size()) ? M.Channels[static_cast<std::size_t>(C)].Pan
                                                 : kItPanCentre + kChannelDisabled);
  for (int C = 0; C < kItMaxChannels; ++C)
    B.U8(C < static_cast<int>(M.Channels.size()) ? M.Channels[static_cast<std::size_t>(C)].Volume : kItMaxVolume);
}

void WriteSampleHeader(TBytes& B, const TItSample& S, std::uint32_t DataOffset) {
  B.U8('I');
  B.U8('M');
  B.U8('P');
  B.U8('S');
  B.Text("", kDosNameField);
  B.U8(0);
  B.U8(S.GlobalVolume);
  B.U8((S.Pcm.empty() ? 0 : kSampleFlagPresent) | kSampleFlag16Bit | (S.Loop ? kSampleFlagLoop : 0));
  B.U8(S.Volume);
  B.Text(S.Name, kNameField);
  B.U8(kConvertSigned);
  B.U8(kItPanCentre);  // default pan, bit 7 clear: not used
  B.U32(static_cast<std::uint32_t>(S.Pcm.size()));
  B.U32(S.Loop ? S.LoopBegin : 0);
  B.U32(S.Loop ? S.LoopEnd : 0);
  B.U32(S.C5Speed);
  B.U32(0);  // sustain loop
  B.U32(0);
  B.U32(DataOffset);
  B.U32(0);  // vibrato speed, depth, rate, type
}

// Per channel, the last mask and fields written in this pattern, so that a
// repeat costs a bit instead of bytes.
struct TChannelMemory {
  // No real mask is -1, so a channel's first cell always writes its mask.
  int Mask = -1;
  int Note = -2, Sample = -2, Volume = -2, Command = -2, Param = -2;
};

void WritePattern(TBytes& B, const TItPattern& P) {
  const std::size_t Start = B.Size();
  B.U16(0);  // packed length, patched below
  B.U16(static_cast<unsigned>(P.Rows()));
  B.U32(0);
  // Starts afresh for every pattern, so each can be unpacked without the one before it.
  std::vector<TChannelMemory> Memory(static_cast<std::size_t>(P.Channels()));
  for (int R = 0; R < P.Rows(); ++R) {
    for (int C = 0; C < P.Channels(); ++C) {
      const TItCell& Cell = P.At(R, C);
      // An empty cell takes no bytes, as the channel byte of each written cell says where it
      // belongs.
      if (Cell.Empty()) continue;
      TChannelMemory& Last = Memory[static_cast<std::size_t>(C)];
      int Mask = 0;
      // Each present field either repeats the last one (bit << 4) or is written.
      auto Field = [&](bool Present, bool Same, int Bit) {
        if (Present) Mask |= Same ? Bit << kMaskRepeatShift : Bit;
      };
      Field(Cell.Note != kItNoNote, Cell.Note == Last.Note, kMaskNote);
      Field(Cell.Sample != 0, Cell.Sample == Last.Sample, kMaskSample);
      Field(Cell.Volume != kItNoVolume, Cell.Volume == Last.Volume, kMaskVolume);
      // Command and parameter share one mask bit, so a repeat needs both to match.
      Field(Cell.Command != 0, Cell.Command == Last.Command && Cell.Param == Last.Param, kMaskCommand);
      // Example for channel 0 with note 60 and sample 1 on three rows: first 81 03 3C 01 (hex),
      // then 81 30 because both fields repeat, then only 01 because the mask repeats as well.
      if (Mask == Last.Mask) {
        B.U8(C + 1);
      } else {
        B.U8((C + 1) | kChannelMaskFollows);
        B.U8(Mask);
        Last.Mask = Mask;
      }
      // Only the low mask bits are followed by data; for a repeated field, Last already holds the
      // value.
      if (Mask & kMaskNote) B.U8(Last.Note = Cell.Note);
      if (Mask & kMaskSample) B.U8(Last.Sample = Cell.Sample);
      if (Mask & kMaskVolume) B.U8(Last.Volume = Cell.Volume);
      if (Mask & kMaskCommand) {
        B.U8(Last.Command = Cell.Command);
        B.U8(Last.Param = Cell.Param);
      }
    }
    // Written for empty rows too, since the reader counts rows by these zeros.
    B.U8(0);
  }
  // The stored length leaves out the 8-byte pattern header. It must fit 16 bits, and a longer
  // pattern throws rather than being cut.
  const std::size_t Packed = B.Size() - Start - kPatternHeaderSize;
  Require(Packed <= 0xFFFF, "packed pattern too long");
  B.PatchU16(Start, static_cast<unsigned>(Packed));
}

}  // namespace

TItPattern::TItPattern(int Rows, int Channels) : FRows(Rows), FChannels(Channels) {
  // Checked before the resize, where a negative count would turn into a huge size.
  Require(InRange(Rows, 1, kItMaxRows), "pattern row count out of range");
  Require(InRange(Channels, 1, kItMaxChannels), "pattern channel count out of range");
  FCells.resize(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Channels));
}

// Cells lie row by row: with 8 channels, row 2, channel 3 is cell 19. The check stops a channel
// that is too high from silently landing in the next row.
std::size_t TItPattern::Index(int Row, int Channel) const {
  if (!InRange(Row, 0, FRows - 1) || !InRange(Channel, 0, FChannels - 1))
    throw std::out_of_range("pattern cell outside the pattern");
  return static_cast<std::size_t>(Row) * static_cast<std::size_t>(FChannels) + static_cast<std::size_t>(Channel);
}

std::vector<std::uint8_t> WriteItModule(const TItModule& M) {
  Validate(M);
  std::vector<std::uint8_t> Out;
  TBytes B(Out);
  WriteHeader(B, M);
  for (std::uint8_t O : M.Orders) B.U8(O);
  B.U8(kOrderEnd);

  // Offset tables are patched once the blocks they point at are placed.
  const std::size_t SampleTable = B.Size();
  // Reserves both tables at once, sample offsets first and pattern offsets right behind them.
  for (std::size_t I = 0; I < M.Samples.size() + M.Patterns.size(); ++I) B.U32(0);
  const std::size_t PatternTable = SampleTable + 4 * M.Samples.size();

  std::vector<std::size_t> SampleHeaders;
  for (std::size_t I = 0; I < M.Samples.size(); ++I) {
    SampleHeaders.push_back(B.Size());
    B.PatchU32(SampleTable + 4 * I, static_cast<std::uint32_t>(B.Size()));
    WriteSampleHeader(B, M.Samples[I], 0);
  }
  for (std::size_t I = 0; I < M.Patterns.size(); ++I) {
    B.PatchU32(PatternTable + 4 * I, static_cast<std::uint32_t>(B.Size()));
    WritePattern(B, M.Patterns[I]);
  }
  constexpr std::size_t kDataPointerField = 0x48;
  for (std::size_t I = 0; I < M.Samples.size(); ++I) {
    const TItSample& S = M.Samples[I];
    // The data goes out after all headers and patterns, so its position is known only now. An
    // empty sample keeps offset 0, matching its cleared present flag.
    B.PatchU32(SampleHeaders[I] + kDataPointerField, S.Pcm.empty() ? 0 : static_cast<std::uint32_t>(B.Size()));
    // The cast keeps the two's complement bits: -2 becomes FE FF.
    for (std::int16_t V : S.Pcm) B.U16(static_cast<std::uint16_t>(V));
  }
  // Every offset written above is no larger than the final size, so this one check covers all the
  // casts to 32 bits.
  Require(Out.size() <= 0xFFFFFFFFu, "module too large");
  static_assert(kHeaderSize == 0x40 + 2 * kItMaxChannels);
  static_assert(kSampleHeaderSize == kDataPointerField + 8);
  return Out;
}
