// The error text of the latest failed call of the library: BeginErrorText
// clears it, the first NoteError after that sticks. Safe from any thread.
#pragma once

#include <string>

void BeginErrorText();
void NoteError(const std::string& Text);
std::string ErrorText();
