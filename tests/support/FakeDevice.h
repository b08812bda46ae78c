// A console device that records what the console host asks of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/Consoles.h"

// Held by shared pointer, so a test can still read it after the device is destroyed, including the
// "closed" entry its destructor adds.
struct TDeviceLog {
  std::vector<std::string> Calls;  // "present", "title:...", "cursor:on/off", "closed"
  std::vector<std::vector<TCharInfo>> Frames;
};

class TFakeDevice final : public TConsoleDevice {
public:
  explicit TFakeDevice(std::shared_ptr<TDeviceLog> Log) : FLog(std::move(Log)) {}
  ~TFakeDevice() override { FLog->Calls.push_back("closed"); }
  bool Present(const TCharInfo* Cells) override {
    FLog->Calls.push_back("present");
    // Copies the whole frame, so later changes to the caller's cells do not alter the record.
    FLog->Frames.emplace_back(Cells, Cells + kConsoleCells);
    return true;
  }
  void SetTitle(const std::string& Text) override { FLog->Calls.push_back("title:" + Text); }
  void SetCursorVisible(bool Visible) override { FLog->Calls.push_back(Visible ? "cursor:on" : "cursor:off"); }

private:
  std::shared_ptr<TDeviceLog> FLog;
};

// The opener keeps its own share of the log; devices opened one after another all write to it.
inline TConsoleDeviceOpener FakeOpener(const std::shared_ptr<TDeviceLog>& Log) {
  return [Log] { return std::make_unique<TFakeDevice>(Log); };
}

// A null device stands for a console that cannot be opened.
inline TConsoleDeviceOpener NoDevice() {
  return [] { return std::unique_ptr<TConsoleDevice>(); };
}
