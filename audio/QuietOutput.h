// Keeps the libraries under us off standard error, which belongs to the
// picture while the show runs: SDL's log and libasound's error printer are
// pointed at a store that keeps the first error text of the current call.
// libopenmpt is kept quiet per module (a silent logger).
#pragma once

#include "ErrorText.h"

// Installed while the library is initialised; on the calling thread.
void SilenceOutput();
void RestoreOutput();
