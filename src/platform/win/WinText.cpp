#include "platform/win/WinText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::wstring WideFromUtf8(const std::string& Text) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0);
  std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Wide.data(), Length);
  return Wide;
}

std::string Utf8FromWide(const wchar_t* Text, int Length) {
  const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Text, Length, nullptr, 0, nullptr, nullptr);
  if (Bytes <= 0) return {};
  std::string Utf8(static_cast<std::size_t>(Bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, Length, Utf8.data(), Bytes, nullptr, nullptr);
  if (Length < 0) Utf8.pop_back();  // the terminating zero
  return Utf8;
}

std::string SystemErrorText(unsigned long Code) {
  wchar_t* Text = nullptr;
  const DWORD Length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
  std::string Message = Length > 0 ? Utf8FromWide(Text, static_cast<int>(Length)) : "error " + std::to_string(Code);
  LocalFree(Text);
  while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r' || Message.back() == '.'))
    Message.pop_back();
  return Message;
}
