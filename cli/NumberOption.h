#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tkv::tool {

// Reads an option's text as the desktop program reads a number (StrToInt:
// leading spaces, a sign, decimal digits, or hexadecimal after "$" or "0x")
// and checks it against [min, max]. CLI11 then receives the value in plain
// decimal, so its own reading (which would take "010" as octal) never sees
// the user's text. Fails with "is not a whole number", or "is out of range
// MIN..MAX" for a value outside it, one beyond 32 bits included.
CLI::Validator WholeNumber(std::int32_t min, std::int32_t max);

// A decimal number: leading spaces, an optional sign, digits with an optional
// fraction and exponent ("0.05", "+2", "1e-3"); read in the same way on every
// system, whatever its locale. Nothing for anything else, NaN ("nan")
// included; "inf" and numbers beyond the range of a double read as infinity.
std::optional<double> ReadRealNumber(std::string_view text);

// Checks an option's text with ReadRealNumber against [min, max]. Fails with
// "is not a number" or "is out of range MIN..MAX". The option keeps its text;
// read it with ReadRealNumber.
CLI::Validator RealNumber(double min, double max);

// A confidence level as ReadConfidence (core/PoissonStatistics.h) reads it:
// above 0 and below 1. Fails with "'TEXT': " and the core's message.
CLI::Validator ConfidenceLevel();

}  // namespace tkv::tool
