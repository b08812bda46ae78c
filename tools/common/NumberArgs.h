// Numbers on the tools' command lines. The whole text must be the number:
// no spaces, no sign where none is allowed, nothing after it, and within the
// range the option allows. The reasons are one line naming the option, the
// range and the text, for the tools' usage errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::optional<std::int64_t> ParseWholeNumber(std::string_view Text, std::int64_t Low, std::int64_t High);
// Finite decimals only: "nan" and "inf" are no numbers here.
std::optional<double> ParseDecimal(std::string_view Text, double Low, double High);

std::string WholeNumberReason(std::string_view What, std::int64_t Low, std::int64_t High, std::string_view Text);
std::string DecimalReason(std::string_view What, double Low, double High, std::string_view Text);
