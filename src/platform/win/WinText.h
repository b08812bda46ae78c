// UTF-8, as the rest of the program holds text and paths, to and from the
// UTF-16 of the Windows calls; and the system's text for an error code.
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string& Text);
std::string Utf8FromWide(const wchar_t* Text, int Length = -1);
std::string SystemErrorText(unsigned long Code);
