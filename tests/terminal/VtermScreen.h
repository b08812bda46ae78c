// libvterm as the terminal under test: bytes in, every cell's glyph and both
// colours out. Its 16 colours are set to the classic console palette (in ANSI
// order) and its defaults to colours the show never uses, so a default colour
// where the show meant black is seen.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string_view>

#include "platform/ConsoleCells.h"

class TVtermScreen {
public:
  static constexpr std::int32_t kDefaultFore = 0x123456, kDefaultBack = 0x654321;
  struct TCell {
    char32_t Code;
    std::int32_t Fore, Back;  // 0xRRGGBB
    bool Indexed;             // the foreground came as one of the 16 colours
  };

  TVtermScreen(int Columns, int Rows) : FTerm(vterm_new(Rows, Columns)) {
    vterm_set_utf8(FTerm, 1);
    VTermState* State = vterm_obtain_state(FTerm);
    VTermColor Fore, Back;
    vterm_color_rgb(&Fore, kDefaultFore >> 16, (kDefaultFore >> 8) & 0xFF, kDefaultFore & 0xFF);
    vterm_color_rgb(&Back, kDefaultBack >> 16, (kDefaultBack >> 8) & 0xFF, kDefaultBack & 0xFF);
    vterm_state_set_default_colors(State, &Fore, &Back);
    for (int Ansi = 0; Ansi < 16; ++Ansi) {
      // ANSI puts red in bit 0 and blue in bit 2, the attribute the other way.
      const int Attr = (Ansi & 8) | ((Ansi & 1) << 2) | (Ansi & 2) | ((Ansi & 4) >> 2);
      const TRgb& P = kConsolePalette[static_cast<std::size_t>(Attr)];
      VTermColor C;
      vterm_color_rgb(&C, P.R, P.G, P.B);
      vterm_state_set_palette_color(State, Ansi, &C);
    }
    FScreen = vterm_obtain_screen(FTerm);
    vterm_screen_enable_altscreen(FScreen, 1);
    vterm_screen_reset(FScreen, 1);
    vterm_output_set_callback(
        FTerm, [](const char*, size_t, void*) {}, nullptr);  // its own replies are not wanted
  }
  ~TVtermScreen() { vterm_free(FTerm); }
  TVtermScreen(const TVtermScreen&) = delete;
  TVtermScreen& operator=(const TVtermScreen&) = delete;

  // What a window resize does: the screen keeps what fits.
  void Resize(int Columns, int Rows) { vterm_set_size(FTerm, Rows, Columns); }

  void Feed(std::string_view Bytes) { vterm_input_write(FTerm, Bytes.data(), Bytes.size()); }

  TCell At(int X, int Y) const {
    VTermScreenCell C{};
    vterm_screen_get_cell(FScreen, VTermPos{Y, X}, &C);
    const bool Indexed = VTERM_COLOR_IS_INDEXED(&C.fg);
    return TCell{C.chars[0] ? static_cast<char32_t>(C.chars[0]) : U' ', Rgb(C.fg), Rgb(C.bg), Indexed};
  }

private:
  std::int32_t Rgb(VTermColor Color) const {
    vterm_screen_convert_color_to_rgb(FScreen, &Color);
    return Color.rgb.red << 16 | Color.rgb.green << 8 | Color.rgb.blue;
  }

  VTerm* FTerm;
  VTermScreen* FScreen;
};
