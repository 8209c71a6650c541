#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tkv {

// Integer to plain decimal text ("-12", "307200").
std::string IntToStr(std::int64_t value);

// Double to text in general format with 15 significant digits: whole numbers
// below 10^15 come out as their plain digits; larger or smaller magnitudes use
// an exponent ("1E15", "1.5E-7").
std::string FloatToStr(double value);

// Text to a 32-bit integer. Accepts leading spaces, then an optional sign, then
// either decimal digits or hexadecimal digits after "$" or "0x". Anything else
// (empty text, trailing characters, a value beyond 32 bits) gives no value.
std::optional<std::int32_t> StrToInt(std::string_view text);

}  // namespace tkv
