// The program's music start-up on its own, for tests that need a process of
// their own (its directory decides which audio library it finds; failures
// wait for Enter). audio_probe init | music: runs InitAudio, or InitAudio
// then LoadMusic, then prints the outcome and what is left on standard input.
#include <iostream>
#include <iterator>
#include <string>

#include "parts/DemoTypes.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Main.h"

int main(int Argc, char** Argv) {
  const std::string Step = Argc > 1 ? Argv[1] : "";
  if (Step != "init" && Step != "music") {
    std::cerr << "usage: audio_probe init | music\n";
    return 2;
  }
  TDemoMain Main;
  bool Ok = Main.InitAudio();
  if (Ok && Step == "music") Ok = Main.LoadMusic();
  std::cout << Step << '=' << Ok << " loaded=" << BassLibraryLoaded() << " handle=" << MusicHandle << '\n';
  std::cout << "rest=" << std::string(std::istreambuf_iterator<char>(std::cin), {}) << std::flush;
  return 0;
}
