#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tkv::tool {

// "X1,Y1,X2,Y2": four decimal numbers (ReadDecimal, core/DecimalText.h)
// separated by commas, each within +-MaxRegionCoordinate. Gives the numbers,
// or the message that says what is wrong: "'1,2,3' is not four numbers
// X1,Y1,X2,Y2", or the message of the first number refused, as every option
// gives it ("'inf' is not a decimal number", "'2e6' is out of range
// -1000000..1000000").
struct LineOption {
  std::array<double, 4> Ends{};
  std::string Problem;  // empty when the ends were read
};
LineOption ReadLineOption(std::string_view text);

// Checks "X1,Y1,X2,Y2" and hands CLI11 the numbers with all their digits.
CLI::Validator LineCoordinates();

}  // namespace tkv::tool
