#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tkv {

// Text to a number that may have a fraction, as coordinates and sizes are
// written: a whole number as StrToInt reads it (leading spaces, a sign,
// decimal digits, or hexadecimal after "$" or "0x"), or leading spaces, a
// sign, decimal digits with one decimal point and an optional exponent
// ("100.5", "-.25", "1.5e2"). Decimal digits are decimal whatever leads them
// ("010" is 10). Anything else, and a value that is not finite, gives none.
std::optional<double> StrToDecimal(std::string_view text);

// A number as the shortest text that reads back as exactly the same double
// ("0.1", "320.5", "2.3333333333333335", "1e-07"); whole numbers without a
// point ("42"), and 0 never with a sign. Python's repr() of the same double
// spells the same digits.
std::string DecimalToStr(double value);

}  // namespace tkv
