#include "platform/Keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The keyboard reads a pipe here: what it reads, not where from, is tested.
class KeyboardPipe : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(pipe(FFds), 0); }
  void TearDown() override {
    close(FFds[0]);
    close(FFds[1]);
  }
  void Send(const std::string& Bytes) {
    ASSERT_EQ(write(FFds[1], Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  }
  int FFds[2] = {-1, -1};
};

TEST_F(KeyboardPipe, ABurstLongerThanOneCallReadsIsNoEscape) {
  TKeyboard K(FFds[0]);
  std::string Burst;
  for (int I = 0; I < 1366; ++I) Burst += "\x1b[A";
  Send(Burst);
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * TKeyScanner::kLoneEscapeMs));
  EXPECT_FALSE(K.EscapePressed());  // stops at its bound right after an ESC
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * TKeyScanner::kLoneEscapeMs));
  EXPECT_FALSE(K.EscapePressed());
  EXPECT_TRUE(K.ReadWaiting());
}

TEST_F(KeyboardPipe, LoneEscapeCountsOnceItsWaitIsOver) {
  TKeyboard K(FFds[0]);
  Send("\x1b");
  K.ReadWaiting();
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * TKeyScanner::kLoneEscapeMs));
  EXPECT_TRUE(K.EscapePressed());
  EXPECT_FALSE(K.EscapePressed());
  EXPECT_FALSE(K.ReadWithin(1));  // nothing came
}

}  // namespace
