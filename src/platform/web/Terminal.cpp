#include "platform/Terminal.h"

#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/ConsoleDevice.h"
#include "platform/KeyScanner.h"
#include "platform/TermEncoder.h"
#include "platform/web/Yield.h"

// The page's terminal (xterm.js): bytes as a terminal takes them; the key
// bytes it produced since the last call (copied, their count returned); and
// true once the user has clicked or pressed a key in the page.
extern "C" void q9web_write(const char* Bytes, std::size_t Length);
extern "C" int q9web_take_keys(std::uint8_t* Buffer, int Room);
extern "C" bool q9web_started();

namespace {

constexpr char kStartLine[] = "\r\nclick or press a key to start";
// Alternate screen, no autowrap (a cell in the last column must never scroll).
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l";
constexpr char kLeave[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr int kStartPollMs = 20;
constexpr int kKeyRoom = 256;

void Write(std::string_view Bytes) { q9web_write(Bytes.data(), Bytes.size()); }

// The page's palette is the console's, so the 16-colour codes are exact; its
// cells are square already. No command line, so no options to follow.
class TPageTerminal final : public TConsoleDevice {
public:
  TPageTerminal() : FEncoder(TColorMode::Ansi16) { Write(kEnter); }
  ~TPageTerminal() override { Write(kLeave); }

  bool Present(const TCharInfo* Cells) override {
    Write(FEncoder.Encode(Cells));
    return true;
  }
  void SetTitle(const std::string& Text) override { Write(TitleSequence(Text)); }
  void SetCursorVisible(bool Visible) override { Write(Visible ? kShowCursor : kHideCursor); }

private:
  TTermEncoder FEncoder;
};

TKeyScanner Keys;

}  // namespace

// The browser plays sound only after a gesture: the terminal becomes the
// show's when the user starts it, under the banner written so far.
std::unique_ptr<TConsoleDevice> OpenTerminalDevice(const TTermOptions&) {
  if (!q9web_started()) {
    Write(kStartLine);
    while (!q9web_started()) YieldToPage(kStartPollMs);
    // The closing banner comes back to the main screen here.
    Write("\r\n");
  }
  Keys = TKeyScanner{};
  return std::make_unique<TPageTerminal>();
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
