#include <iostream>

#include "platform/Keyboard.h"
#include "shell/Globals.h"

int main() {
  TGlobals Globals;
  return ProgramEntry(std::cout, EscapePressed);
}
