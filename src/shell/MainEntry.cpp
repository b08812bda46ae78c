#include <iostream>

#include "platform/Terminal.h"
#include "shell/Globals.h"

int main() {
  TGlobals Globals;
  return ProgramEntry(std::cout, EscapePressed);
}
