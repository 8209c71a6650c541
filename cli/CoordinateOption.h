#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string_view>

namespace tkv::tool {

// Coordinates and sizes on the command line are read by StrToDecimal: a whole
// number as the program reads every number (leading spaces, a sign, decimal
// digits, or hexadecimal after "$" or "0x"), or a decimal fraction with a
// point and an optional exponent ("100.5", "1.5e2"), as region files write
// them.

// "X1,Y1,X2,Y2": four such numbers separated by commas, each within
// +-MaxRegionCoordinate; none for anything else.
std::optional<std::array<double, 4>> ReadLineOption(std::string_view text);

// Checks "X1,Y1,X2,Y2" and hands CLI11 the numbers with all their digits.
CLI::Validator LineCoordinates();

// A number by StrToDecimal within [min, max]; CLI11 receives its shortest
// exact digits, so that its own reading never sees the user's text.
CLI::Validator DecimalNumber(double min, double max);

}  // namespace tkv::tool
