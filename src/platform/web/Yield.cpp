/*
 * Sleeps to give the page turns, tracked by one shared flag.
 */
#include "platform/web/Yield.h"

#include <emscripten.h>

namespace {
bool TurnGiven = false;
}  // namespace

void YieldToPage(int Milliseconds) {
  emscripten_sleep(static_cast<unsigned>(Milliseconds));
  TurnGiven = true;
}

void YieldIfNoTurnSinceLast() {
  if (!TurnGiven) YieldToPage(0);
  // Cleared last, because YieldToPage sets it.
  TurnGiven = false;
}
