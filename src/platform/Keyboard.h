// The Escape key, read from the terminal without blocking. A lone ESC byte is
// Escape; the escape sequences of other keys (arrows, function keys) are not.
// Bytes wait in the terminal until read, so a press between frames is kept.
#pragma once

#include <cstddef>
#include <cstdint>

// Finds lone ESC bytes in the key byte stream; a sequence split across reads
// is followed into the next one.
class TEscapeScanner {
public:
  // True when the bytes hold a press of Escape.
  bool Feed(const std::uint8_t* Bytes, std::size_t Count);
  // No more bytes are waiting now: an ESC still open was a lone one.
  bool EndOfInput();

private:
  enum class TState { Ground, Escape, Csi, Ss3 };
  TState FState = TState::Ground;
};

// True when Escape was pressed, or a quit signal arrived, since the last call.
bool EscapePressed();
