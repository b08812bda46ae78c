#include "platform/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each read is one chunk of bytes as the terminal delivered it.
bool Scan(TEscapeScanner& S, const std::vector<std::string>& Reads) {
  bool Pressed = false;
  for (const std::string& R : Reads) {
    Pressed |= S.Feed(reinterpret_cast<const std::uint8_t*>(R.data()), R.size());
    Pressed |= S.EndOfInput();
  }
  return Pressed;
}

TEST(EscapeScanner, TellsLoneEscapeFromKeySequences) {
  struct TCase {
    std::vector<std::string> Reads;
    bool Escape;
  };
  const TCase Cases[] = {
      {{"\x1b"}, true},
      {{"ab\x1b"}, true},
      {{"\x1b\x1b"}, true},
      {{"\x1b[A"}, false},            // arrow
      {{"\x1bOP"}, false},            // F1
      {{"\x1b[1;5C", "\x1b[15~"}, false},
      {{"\x1bx"}, false},             // Alt+x
      {{"\x1b[A\x1b"}, true},
      {{"\x1b[1;", "5A"}, false},     // a sequence split across reads
      {{"q", "\x1b"}, true},
  };
  int Index = 0;
  for (const TCase& C : Cases) {
    TEscapeScanner S;
    EXPECT_EQ(Scan(S, C.Reads), C.Escape) << "case " << Index++;
  }
}

TEST(EscapeScanner, ReportsAnEscapeOnlyOnce) {
  TEscapeScanner S;
  EXPECT_TRUE(Scan(S, {"\x1b"}));
  EXPECT_FALSE(S.EndOfInput());
  EXPECT_FALSE(Scan(S, {"[A"}));  // a fresh '[' after a reported Escape is just a key
}

}  // namespace
