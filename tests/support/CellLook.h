// What a terminal cell looks like, whatever glyph draws it: a blank, a full
// block or any glyph in one colour is that colour alone; the dark shade, the
// lower half and the right half are the light shade, the upper half and the
// left half with the colours swapped.
#pragma once

#include <cstdint>

namespace look {

struct TLook {
  char32_t Code;
  std::int32_t Fore;  // -1 where nothing shows it
  std::int32_t Back;
  bool operator==(const TLook&) const = default;
};

inline TLook Of(char32_t Code, std::int32_t Fore, std::int32_t Back) {
  if (Code == U'\u2588') return TLook{U' ', -1, Fore};
  if (Code == U' ' || Fore == Back) return TLook{U' ', -1, Back};
  switch (Code) {
    case U'\u2593':
      return TLook{U'\u2591', Back, Fore};
    case U'\u2584':
      return TLook{U'\u2580', Back, Fore};
    case U'\u2590':
      return TLook{U'\u258C', Back, Fore};
    default:
      return TLook{Code, Fore, Back};
  }
}

}  // namespace look
