#include "common/ToolArgs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

template <typename T>
std::optional<T> ParseWhole(std::string_view Text, T Low, T High) {
  T Value{};
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Stop != End) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(Value)) return std::nullopt;
  if (Value < Low || Value > High) return std::nullopt;
  return Value;
}

std::string Decimal(double Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%g", Value);
  return Text;
}

std::string Reason(std::string_view What, const char* Kind, const std::string& Low, const std::string& High,
                   std::string_view Text) {
  return std::string(What) + " needs " + Kind + " from " + Low + " to " + High + ", not '" + std::string(Text) + "'";
}

}  // namespace

std::optional<std::int64_t> ParseWholeNumber(std::string_view Text, std::int64_t Low, std::int64_t High) {
  return ParseWhole(Text, Low, High);
}

std::optional<double> ParseDecimal(std::string_view Text, double Low, double High) {
  return ParseWhole(Text, Low, High);
}

std::string WholeNumberReason(std::string_view What, std::int64_t Low, std::int64_t High, std::string_view Text) {
  return Reason(What, "a whole number", std::to_string(Low), std::to_string(High), Text);
}

std::string DecimalReason(std::string_view What, double Low, double High, std::string_view Text) {
  return Reason(What, "a number", Decimal(Low), Decimal(High), Text);
}

int UsageError(std::string_view Tool, std::string_view Reason) {
  const std::string Name(Tool);
  std::fprintf(stderr, "%s: %.*s\nTry '%s --help'.\n", Name.c_str(), static_cast<int>(Reason.size()), Reason.data(),
               Name.c_str());
  return kExitUsage;
}

std::string WithRunName(std::string_view Text, std::string_view Written, std::string_view Name) {
  const auto InWord = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '/' || C == '.'; };
  std::string Out;
  std::size_t At = 0;
  for (std::size_t Found; (Found = Text.find(Written, At)) != std::string_view::npos; At = Found + Written.size()) {
    const std::size_t End = Found + Written.size();
    const bool Whole = (Found == 0 || !InWord(Text[Found - 1])) && (End == Text.size() || !InWord(Text[End]));
    Out.append(Text.substr(At, Found - At)).append(Whole ? Name : Written);
  }
  return Out.append(Text.substr(At));
}
