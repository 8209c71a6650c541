#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace tkv::tool {

// Reads an option's text as the desktop program reads a number (StrToInt:
// leading spaces, a sign, decimal digits, or hexadecimal after "$" or "0x")
// and checks it against [min, max]. CLI11 then receives the value in plain
// decimal, so its own reading (which would take "010" as octal) never sees
// the user's text. Fails with "not a whole number" or a range message.
CLI::Validator WholeNumber(std::int32_t min, std::int32_t max);

}  // namespace tkv::tool
