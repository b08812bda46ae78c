#include "platform/web/PageInput.h"

#include <cstdint>
#include <iostream>
#include <streambuf>

#include "platform/web/Yield.h"

extern "C" int q9web_take_keys(std::uint8_t* Buffer, int Room);

namespace {

constexpr int kKeyPollMs = 20;
constexpr int kKeyRoom = 256;

// Standard input is the page's keys: Enter ends a line, as a terminal's would.
class TPageKeysBuffer final : public std::streambuf {
protected:
  int_type underflow() override {
    int Count;
    while ((Count = q9web_take_keys(FBuffer, kKeyRoom)) == 0) YieldToPage(kKeyPollMs);
    for (int I = 0; I < Count; ++I)
      if (FBuffer[I] == '\r') FBuffer[I] = '\n';
    char* Start = reinterpret_cast<char*>(FBuffer);
    setg(Start, Start, Start + Count);
    return traits_type::to_int_type(*Start);
  }

private:
  std::uint8_t FBuffer[kKeyRoom];
};

}  // namespace

void ReadStandardInputFromPage() {
  static TPageKeysBuffer Buffer;
  std::cin.rdbuf(&Buffer);
}
