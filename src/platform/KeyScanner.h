// Splits the bytes read from the terminal into keys and the terminal's own
// replies to queries. Only Escape matters among the keys: a lone ESC counts
// once no byte has followed it for kLoneEscapeMs (longer while an
// answer is owed) (and nothing more is
// waiting); a sequence cut by a read or by timing continues with the next
// bytes, so neither a cut key sequence nor a reply ever reads as Escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// A control sequence received whole: a CSI (Final is its final byte, Body
// the parameter and intermediate bytes), or a DCS or OSC string (Final 0,
// Body all between ESC P or ESC ] and the string terminator).
struct TTermReply {
  enum class TKind { Csi, Dcs, Osc };
  TKind Kind;
  std::string_view Body;
  char Final;
};

class TKeyScanner {
public:
  // How long an ESC waits for the rest of a sequence: arrow keys and the like
  // arrive in one burst, well within it.
  static constexpr std::uint32_t kLoneEscapeMs = 30;
  // While the terminal still owes an answer, which may come split anywhere
  // and slowly (a loaded machine, a slow link), an ESC waits longer.
  static constexpr std::uint32_t kOwedEscapeMs = 500;
  void SetAnswerOwed(bool Owed) { FEscapeMs = Owed ? kOwedEscapeMs : kLoneEscapeMs; }

  using TReplySink = std::function<void(const TTermReply&)>;
  // Receives every complete CSI and DCS, keys' sequences included.
  void SetReplySink(TReplySink Sink) { FSink = std::move(Sink); }

  // Bytes as they were read, at NowMs (a wrapping millisecond clock).
  void Feed(const std::uint8_t* Bytes, std::size_t Count, std::uint32_t NowMs);
  // True once per press of Escape seen by NowMs. Drained: no byte is waiting
  // to be read, so an ESC at the end really has nothing after it yet.
  bool TakeEscape(std::uint32_t NowMs, bool Drained);

private:
  enum class TState { Ground, Escape, Csi, Ss3, String, StringEscape };
  static constexpr std::size_t kBodyBytes = 128;  // replies we read are far shorter

  void Step(std::uint8_t B);
  void Begin(TState State, TTermReply::TKind Kind);
  void Keep(std::uint8_t B);
  void Finish(char Final);

  TState FState = TState::Ground;
  TTermReply::TKind FKind = TTermReply::TKind::Csi;
  bool FCollect = false;  // the string is a DCS or OSC, delivered when complete
  std::uint32_t FEscapeMs = kLoneEscapeMs;
  std::uint32_t FEscapeAt = 0;  // when the open ESC was read
  int FPresses = 0;
  std::size_t FLength = 0;
  bool FOverflow = false;
  char FBody[kBodyBytes];
  TReplySink FSink;
};
