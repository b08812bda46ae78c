#include "ErrorText.h"

#include <mutex>

namespace {

std::mutex ErrorMutex;
std::string FirstError;
bool HaveError = false;

}  // namespace

void BeginErrorText() {
  std::lock_guard Lock(ErrorMutex);
  FirstError.clear();
  HaveError = false;
}

void NoteError(const std::string& Text) {
  std::lock_guard Lock(ErrorMutex);
  if (HaveError) return;
  FirstError = Text;
  HaveError = true;
}

std::string ErrorText() {
  std::lock_guard Lock(ErrorMutex);
  return FirstError;
}
