// Terminal input from outside: the replies the scanner finds, and whether
// Escape was pressed (the program stops at the first), must not depend on how the reads cut the bytes. The first two
// bytes choose the cuts; the rest are the input, fed whole once and then in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KeyScanner.h"

namespace {

struct TSeen {
  std::vector<std::string> Replies;
  bool Escaped = false;
};

// Each piece at the same instant, so no lone-ESC wait passes between pieces;
// Escape is asked for after each read, as the program does.
TSeen Scan(const std::uint8_t* Bytes, std::size_t Size, std::size_t Step, std::size_t Offset) {
  TSeen Seen;
  TKeyScanner Scanner;
  Scanner.SetReplySink([&](const TTermReply& R) {
    Seen.Replies.push_back(std::string(1, R.Kind == TTermReply::TKind::Csi ? 'C' : 'D') + R.Final +
                           std::string(R.Body));
  });
  std::size_t At = 0;
  std::size_t Piece = Offset;
  while (At < Size) {
    const std::size_t Count = Piece == 0 ? Size - At : std::min(Piece, Size - At);
    Scanner.Feed(Bytes + At, Count, 0);
    At += Count;
    Seen.Escaped = Scanner.TakeEscape(0, false) || Seen.Escaped;
    Piece = Step;
  }
  // Then long after, with nothing waiting: an ESC left open is a press.
  Seen.Escaped = Scanner.TakeEscape(TKeyScanner::kLoneEscapeMs + 1, true) || Seen.Escaped;
  return Seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::size_t Step = Data[0] % 8 + 1;
  const std::size_t Offset = Data[1];
  Data += 2;
  Size -= 2;
  const TSeen Whole = Scan(Data, Size, 0, 0);
  for (const TSeen& Cut : {Scan(Data, Size, Step, Offset % (Size + 1)), Scan(Data, Size, 1, 1)}) {
    if (Cut.Replies != Whole.Replies || Cut.Escaped != Whole.Escaped) std::abort();
  }
  return 0;
}
