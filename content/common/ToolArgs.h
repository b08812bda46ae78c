// The tools' command lines. A number's whole text must be the number: no
// spaces, no sign where none is allowed, nothing after it, and within the
// range the option allows. A usage error is one line of reason (naming the
// option, the range and the text for a number), a pointer to --help, and
// exit status 2.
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

inline constexpr int kExitUsage = 2;
// Says Reason on standard error for Tool; returns kExitUsage.
int UsageError(std::string_view Tool, std::string_view Reason);

// Text (a usage text) with each whole word Written, the tool's own name, as
// Name, the name it was run by.
std::string WithRunName(std::string_view Text, std::string_view Written, std::string_view Name);
