#include "platform/Terminal.h"

#include "platform/Clock.h"
#include "platform/ConsoleCells.h"
#include "platform/ConsoleDevice.h"
#include "platform/KeyScanner.h"
#include "platform/web/Yield.h"

// The page's screen: whole frames of cells it draws with its own glyphs;
// the show's picture in place of its text while Shown; the key bytes it
// produced since the last call (copied, their count returned); true once the
// user has clicked, tapped or pressed a key in the page.
extern "C" void q9web_present(const TCharInfo* Cells, int Count);
extern "C" void q9web_show_picture(bool Shown);
extern "C" int q9web_take_keys(std::uint8_t* Buffer, int Room);
extern "C" bool q9web_started();

namespace {

constexpr int kStartPollMs = 20;
constexpr int kKeyRoom = 256;

// The page keeps its own title and has no cursor over the picture.
class TPageScreen final : public TConsoleDevice {
public:
  TPageScreen() { q9web_show_picture(true); }
  ~TPageScreen() override { q9web_show_picture(false); }

  bool Present(const TCharInfo* Cells) override {
    q9web_present(Cells, kConsoleCells);
    return true;
  }
  void SetTitle(const std::string&) override {}
  void SetCursorVisible(bool) override {}
};

TKeyScanner Keys;

}  // namespace

// The browser plays sound only after a gesture: the picture becomes the
// show's when the user starts it, in place of the banner written so far.
std::unique_ptr<TConsoleDevice> OpenTerminalDevice(const TTermOptions&) {
  while (!q9web_started()) YieldToPage(kStartPollMs);
  Keys = TKeyScanner{};
  return std::make_unique<TPageScreen>();
}

// A page has no signals.
bool TerminalQuitRequested() { return false; }

// Called once a frame by the main loop: the frame's turn for the page too.
bool EscapePressed() {
  YieldIfNoTurnSinceLast();
  std::uint8_t Buffer[kKeyRoom];
  const std::uint32_t Now = SystemClock().Milliseconds();
  for (int N; (N = q9web_take_keys(Buffer, kKeyRoom)) > 0;) Keys.Feed(Buffer, static_cast<std::size_t>(N), Now);
  return Keys.TakeEscape(Now, true);
}
