#include "shell/Main.h"

#include <iostream>
#include <string>

#include "archive/KestrixDb.h"
#include "display/Consoles.h"
#include "parts/DemoFrame.h"
#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "platform/ProgramPath.h"
#include "platform/Terminal.h"
#include "shell/ArchiveSearch.h"
#include "shell/EmuTimers.h"

TDemoMain* DemoMain = nullptr;

namespace {

constexpr const char* kRule = "--------------------------------------------------";
constexpr const char* kBanner[] = {
    "Quilmark Contest 9   -   Invitation Demo",
    "",
    Q9_BANNER_VISIT,
    kRule,
    Q9_BANNER_CODE,
    Q9_BANNER_MUSIC,
    "",
    Q9_BANNER_MAKER,
    kRule,
    "Loading content, please wait...",
};
// The opening prints the whole table; the closing stops at the second rule, so the loading notice
// is not repeated after the show.
constexpr int kOpeningLines = 10;
constexpr int kClosingLines = 9;

void WriteBanner(std::ostream& Out, int Lines) {
  for (int I = 0; I < Lines; ++I) Out << kBanner[I] << '\n';
  Out.flush();
}

}  // namespace

TDemoMain::TDemoMain() : FArchive(std::make_unique<TKXDb>()), FTimer(std::make_unique<TEmuTimer>()) {
  FArchive->SetFileName(FindArchive(ProgramPath()));
  FArchive->OpenMode = opReadOnly;
  // Ctrl-C, SIGTERM and SIGHUP stop the loading too, even inside a record.
  FArchive->SetCancel(&TerminalQuitRequested);
  FTimer->SetSpeed(kTickRate);
  FTimer->SetMaxFPS(kMaxFPS);
  FTimer->SetEnabled(true);
  FTimer->SetOnTimer([this](TEmuTimer& Sender) { FrameEvent(Sender); });
  FTimer->SetOnProcess([this](TEmuTimer& Sender) { TickEvent(Sender); });
  MusicHandle = 0;
}

TDemoMain::~TDemoMain() {
  // The timer's handlers capture this object, so the timer goes before anything else the object
  // owns.
  FTimer.reset();
  FArchive.reset();
}

std::string TDemoMain::WithRefusal(const std::string& Text) const {
  const std::string& Refusal = FArchive->Refusal();
  return Refusal.empty() ? Text : Refusal + ".\n" + Text;
}

void TDemoMain::FrameEvent(TEmuTimer& Sender) {
  DrawFrame();
  Console->Flush();
  Sender.Process(1.0);
}

void TDemoMain::TickEvent(TEmuTimer& /*Sender*/) {
  Parts->Update();
  // An atomic add, because MusicRowSync stores into the same clock from the audio thread.
  DemoClock.fetch_add(1);
}

void FatalMessage(const std::string& Text) {
  // A quit request ends the program at once: nothing to say, nothing to wait for.
  if (TerminalQuitRequested()) return;
  // The message must land on the user's own screen, with echo back on.
  if (Console) Console->Release();
  std::cout << Text << '\n' << "Press return key to exit." << std::endl;
  std::string Line;
  std::getline(std::cin, Line);
}

int ProgramEntry(std::ostream& Out, const TEscapeQuery& EscapePressed) {
  WriteBanner(Out, kOpeningLines);
  if (!Console->Acquire()) {
    Out << "quil9inv: failed acquiring Win32 console." << std::endl;
    return kExitFailed;
  }
  Console->SetTitle(std::string("QUIL9 - ") + Q9_CONTEST_URL + " - alt+enter for fullscreen");
  // The failing step has said why; the show's shutdown does not apply, but
  // a quit during loading ends as one during the show.
  if (DemoMain->LoadContent()) {
    DemoMain->CreateParts();
    do {
      DemoMain->Timer().Execute();
    } while (!EscapePressed());
  } else if (!TerminalQuitRequested()) {
    return kExitFailed;
  }

  Console->Clear();
  Console->Flush();
  DemoMain->FreeMusic();
  // The closing banner belongs on the main screen, after the show's.
  Console->Release();
  WriteBanner(Out, kClosingLines);
  Out << std::endl;
  return kExitShown;
}
