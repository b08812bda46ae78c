// The demo's main object: owns the frame timer and the content archive, and
// holds the frame and tick handlers, content loading, part creation and the
// music calls. User-visible failure messages are written only from here
// (through FatalMessage) and from the program entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class TEmuTimer;
class TKXDb;

class TDemoMain {
public:
  static constexpr double kTickRate = 50.0;
  static constexpr int kMaxFPS = 80;

  TDemoMain();
  ~TDemoMain();
  TDemoMain(const TDemoMain&) = delete;
  TDemoMain& operator=(const TDemoMain&) = delete;

  TEmuTimer& Timer() { return *FTimer; }
  TKXDb& Archive() { return *FArchive; }

  void FrameEvent(TEmuTimer& Sender);
  void TickEvent(TEmuTimer& Sender);

  [[nodiscard]] bool LoadContent();
  [[nodiscard]] bool LoadTables();
  [[nodiscard]] bool LoadMesh(const std::string& Key);
  void CreateParts();

  // The largest music module read: some 50 times the soundtrack's.
  static constexpr std::size_t kMaxMusicBytes = 64 << 20;
  [[nodiscard]] bool InitAudio();
  [[nodiscard]] bool LoadMusic();
  void FreeMusic();
  // The audio library's row notification: order in the low 16 bits of Data,
  // row in the high 16 bits. Runs on the audio thread; one atomic store.
  static void MusicRowSync(std::uint32_t Handle, std::uint32_t Channel, std::uint32_t Data, void* User);

private:
  // Text after the line that says which record was too large, if one was.
  std::string WithRefusal(const std::string& Text) const;
  std::unique_ptr<TKXDb> FArchive;
  std::unique_ptr<TEmuTimer> FTimer;
};

// Set by the owner of the globals (shell/Globals.h) while it lives.
extern TDemoMain* DemoMain;

// Releases the terminal, writes Text and "Press return key to exit." to
// standard output, then waits for Enter (or the end of standard input).
void FatalMessage(const std::string& Text);

// True when the user asked to end the show since the previous query.
using TEscapeQuery = std::function<bool()>;

// The program: banner, console, loading, the show until EscapePressed, the
// shutdown. Needs the globals alive. Returns the exit status: kExitShown
// when the show ran and was ended (Escape or a quit signal), kExitFailed
// when it never ran (no console, a loading failure), so scripts can tell.
inline constexpr int kExitShown = 0, kExitFailed = 1;
int ProgramEntry(std::ostream& Out, const TEscapeQuery& EscapePressed);
