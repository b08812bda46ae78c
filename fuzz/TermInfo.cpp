// Terminal description files from outside: any bytes, any capability name,
// read without a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/TermInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  for (const std::string_view Name : {"RGB", "Tc", "Smulx", "", "AX"})
    static_cast<void>(TermInfoHasExtended(Bytes, Name));
  // The last byte's worth of input as the name itself.
  if (Size > 1) static_cast<void>(TermInfoHasExtended(Bytes.substr(0, Size / 2), Bytes.substr(Size / 2)));
  return 0;
}
