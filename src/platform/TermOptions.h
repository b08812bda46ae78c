// How the user wants the picture shown; Auto leaves it to what the terminal
// says about itself at start-up.
#pragma once

enum class TCellsOption { Auto, Square, Single };
// Palette: the terminal's own 16 entries set to the console's colours.
enum class TColorsOption { Auto, Ansi16, TrueColor, Palette };

struct TTermOptions {
  TCellsOption Cells = TCellsOption::Auto;
  TColorsOption Colors = TColorsOption::Auto;
};
