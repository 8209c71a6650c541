#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tkv {

// Why a text is not read as a decimal number.
enum class DecimalTextError {
  None = 0,
  NotDecimal,  // not the form below: "inf", "nan", "0x10", "$FF", "1,5", ""
  TooLarge,    // a magnitude beyond the largest double: "1e309"
};

struct DecimalReading {
  double Value = 0;
  DecimalTextError Error = DecimalTextError::None;
};

// The one reader of decimal numbers in text, for every option and every
// number of a file (coordinates, sizes, means): leading spaces, an optional
// sign, decimal digits with at most one decimal point (at least one digit),
// and an optional exponent ("100", "-.25", "2.", "+1.5e2", "1E-3"), read the
// same way whatever the locale. Decimal only, as DS9 writes numbers: "010" is
// ten, and hexadecimal ("0x10", "$FF"), "inf" and "nan" are NotDecimal. The
// value is the double nearest to the text; a magnitude too small to tell
// from 0 ("1e-400") reads as 0, and -0 as 0.
DecimalReading ReadDecimal(std::string_view text);

// ReadDecimal's value, or none for any error.
std::optional<double> StrToDecimal(std::string_view text);

// The message for a text that ReadDecimal refused, the same wherever the
// text came from: "'inf' is not a decimal number", "'1e309' is too large a
// number".
std::string DecimalTextErrorMessage(DecimalTextError error, std::string_view text);

// The message for a number outside the range an option or a field takes:
// "'201' is out of range 0..200". The range is written with DecimalToStr.
std::string OutOfRangeMessage(std::string_view text, double min, double max);

// A number as the shortest text that reads back as exactly the same double,
// spelt as Python's repr() spells it ("0.1", "320.5", "2.3333333333333335",
// "1000000", "1e-05", "1.5e+16": an exponent only below 1e-4 or from 1e16
// up; "inf", "-inf", "nan"), except that whole numbers have no ".0" and 0
// has no sign.
std::string DecimalToStr(double value);

}  // namespace tkv
