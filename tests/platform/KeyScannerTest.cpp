#include "platform/KeyScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWait = TKeyScanner::kLoneEscapeMs;

struct TRead {
  std::string Bytes;
  std::uint32_t At;  // ms
};

void Feed(TKeyScanner& S, const std::string& Bytes, std::uint32_t At) {
  S.Feed(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), At);
}

// Reads as they arrive, each followed by a look for Escape (nothing more
// waiting), then one more look once the wait for a lone ESC is over.
bool Scan(const std::vector<TRead>& Reads) {
  TKeyScanner S;
  bool Pressed = false;
  for (const TRead& R : Reads) {
    Feed(S, R.Bytes, R.At);
    Pressed |= S.TakeEscape(R.At, true);
  }
  return S.TakeEscape(Reads.back().At + kWait, true) || Pressed;
}

TEST(KeyScanner, TellsEscapeFromKeysAndReplies) {
  struct TCase {
    std::vector<TRead> Reads;
    bool Escape;
  };
  const TCase Cases[] = {
      {{{"\x1b", 0}}, true},
      {{{"ab\x1b", 0}}, true},
      {{{"\x1b\x1b", 0}}, true},
      {{{"\x1b[A\x1b", 0}}, true},
      {{{"q", 0}, {"\x1b", 5}}, true},
      {{{"\x1b", 0}, {"", 40}, {"[A", 41}}, true},  // nothing came for 40 ms: a press, then [A
      {{{"\x1b[A", 0}}, false},                     // arrow
      {{{"\x1bOP", 0}}, false},                     // F1
      {{{"\x1b[1;5C\x1b[15~", 0}}, false},
      {{{"\x1bx", 0}}, false},            // Alt+x
      {{{"\x1b", 0}, {"[A", 1}}, false},  // ESC and the rest 1 ms apart, in two reads
      {{{"\x1b", 0}, {"[A", kWait - 1}}, false},
      {{{"\x1b[1;", 0}, {"5A", 50}}, false},  // cut inside a sequence: no wait applies
      {{{"\x1b[?62;22c", 0}}, false},         // device attributes
      {{{"\x1b[?2026;2$y\x1b[6;17;8t", 0}}, false},
      {{{"\x1bP1$r0;38:2::1:2:3m\x1b\\", 0}}, false},
      {{{"\x1bP1$rm\x1b", 0}, {"\\", 2}}, false},  // the terminator cut in two
      {{{"\x1b]11;rgb:0/0/0\a", 0}}, false},       // OSC ended by BEL
      {{{"\x1b]2;t\x1b\\\x1b", 0}}, true},
  };
  int Index = 0;
  for (const TCase& C : Cases) EXPECT_EQ(Scan(C.Reads), C.Escape) << "case " << Index++;
}

TEST(KeyScanner, LoneEscapeWaitsForItsTimeAndForTheInputToBeRead) {
  TKeyScanner S;
  Feed(S, "\x1b", 1000);
  EXPECT_FALSE(S.TakeEscape(1000 + kWait - 1, true));
  EXPECT_FALSE(S.TakeEscape(1000 + 500, false));  // more bytes wait behind a read bound
  EXPECT_TRUE(S.TakeEscape(1000 + kWait, true));
  EXPECT_FALSE(S.TakeEscape(1000 + 500, true));  // reported once
  Feed(S, "[A", 1600);                           // a fresh '[' after it is just a key
  EXPECT_FALSE(S.TakeEscape(1700, true));

  TKeyScanner Wrapping;  // the millisecond clock wraps
  Feed(Wrapping, "\x1b", 0xFFFFFFF0u);
  EXPECT_FALSE(Wrapping.TakeEscape(0xFFFFFFF0u + kWait - 1, true));
  EXPECT_TRUE(Wrapping.TakeEscape(0xFFFFFFF0u + kWait, true));
}

TEST(KeyScanner, ABurstCutByTheReadBoundIsNoEscape) {
  std::string Burst;
  for (int I = 0; I < 1366; ++I) Burst += "\x1b[A";  // 4,098 bytes: the cut falls just after an ESC
  TKeyScanner S;
  Feed(S, Burst.substr(0, 4096), 0);
  EXPECT_FALSE(S.TakeEscape(100, false));
  Feed(S, Burst.substr(4096), 200);
  EXPECT_FALSE(S.TakeEscape(300, true));
}

// Random bytes in which every ESC has a byte other than ESC after it, read
// in random pieces with short gaps: never an Escape.
TEST(KeyScanner, RandomFloodsWithoutALoneEscapeAreNoEscape) {
  for (unsigned Seed = 1; Seed <= 20; ++Seed) {
    std::mt19937 Rng(Seed);
    std::string Flood(10000, '\0');
    for (char& C : Flood) C = static_cast<char>(Rng() % 256);
    for (std::size_t I = 0; I < Flood.size(); ++I)
      if (Flood[I] == '\x1b' && (I + 1 == Flood.size() || Flood[I + 1] == '\x1b')) Flood[I] = 'e';
    TKeyScanner S;
    std::uint32_t Now = 0;
    bool Pressed = false;
    for (std::size_t At = 0; At < Flood.size();) {
      const std::size_t N = std::min<std::size_t>(1 + Rng() % 64, Flood.size() - At);
      Feed(S, Flood.substr(At, N), Now);
      At += N;
      Now += static_cast<std::uint32_t>(Rng() % kWait);
      Pressed |= S.TakeEscape(Now, Rng() % 2 == 0);
    }
    EXPECT_FALSE(Pressed || S.TakeEscape(Now + kWait, true)) << "seed " << Seed;
  }
}

TEST(KeyScanner, HandsCompleteRepliesToTheSink) {
  std::vector<std::string> Seen;
  TKeyScanner S;
  S.SetReplySink([&](const TTermReply& R) {
    const char* Kind = R.Kind == TTermReply::TKind::Dcs ? "DCS " : R.Kind == TTermReply::TKind::Osc ? "OSC " : "CSI ";
    Seen.push_back(Kind + std::string(R.Body) + (R.Final ? std::string(1, R.Final) : ""));
  });
  Feed(S, "x\x1b[?2026;", 0);
  Feed(S, "1$y\x1bP1$r0;38;2;1;2;3m\x1b", 1);
  Feed(S, "\\\x1b[A\x1b]0;title\a\x1b[?62;c", 2);
  Feed(S, "\x1b[" + std::string(300, '1') + "t", 3);  // too long to be an answer: swallowed
  Feed(S, "\x1b[6;17;8t\x1b]4;1;rgb:cdcd/0000/0000\x1b", 4);
  Feed(S, "\\\x1b_app\a\x1b\\", 5);                 // APC does not end at BEL and is not handed over
  Feed(S, "\x1b]4;2;rgb:0/cd/0\x1b\x1b[?1;2c", 6);  // urxvt ends an OSC with a lone ESC
  const std::vector<std::string> Expected = {"CSI ?2026;1$y",
                                             "DCS 1$r0;38;2;1;2;3m",
                                             "CSI A",
                                             "OSC 0;title",
                                             "CSI ?62;c",
                                             "CSI 6;17;8t",
                                             "OSC 4;1;rgb:cdcd/0000/0000",
                                             "OSC 4;2;rgb:0/cd/0",
                                             "CSI ?1;2c"};
  EXPECT_EQ(Seen, Expected);
  EXPECT_FALSE(S.TakeEscape(100, true));
}

TEST(KeyScanner, WhileAnAnswerIsOwedALoneEscapeWaitsLonger) {
  TKeyScanner S;
  S.SetAnswerOwed(true);
  Feed(S, "\x1b", 0);
  EXPECT_FALSE(S.TakeEscape(TKeyScanner::kLoneEscapeMs + 70, true));
  Feed(S, "[?62;22c", 100);
  EXPECT_FALSE(S.TakeEscape(1000, true));
  Feed(S, "\x1b", 1000);
  EXPECT_TRUE(S.TakeEscape(1000 + TKeyScanner::kOwedEscapeMs, true));
  S.SetAnswerOwed(false);
  Feed(S, "\x1b", 2000);
  EXPECT_TRUE(S.TakeEscape(2000 + TKeyScanner::kLoneEscapeMs, true));
}

}  // namespace
