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

// A number as the shortest text that reads back as exactly the same double,
// spelt as Python's repr() spells it ("0.1", "320.5", "2.3333333333333335",
// "1000000", "1e-05", "1.5e+16": an exponent only below 1e-4 or from 1e16
// up; "inf", "-inf", "nan"), except that whole numbers have no ".0" and 0
// has no sign.
std::string DecimalToStr(double value);

}  // namespace tkv
