#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>

namespace tkv::tool {

// Numbers on tkvtool's command line. Every refusal is one of the messages of
// core/DecimalText.h and core/TextConversion.h, so that a text gets the same
// message from every option: "'2.5' is not a whole number", "'inf' is not a
// decimal number", "'1e309' is too large a number", "'201' is out of range
// 0..200".

// A whole number as the desktop program reads one (StrToInt: leading spaces,
// a sign, decimal digits, or hexadecimal after "$" or "0x") within [min,
// max]. CLI11 then receives the value in plain decimal, so that its own
// reading (which would take "010" as octal) never sees the user's text. Fails
// with "is not a whole number", or "is out of range MIN..MAX" for a value
// outside it, one beyond 32 bits included.
CLI::Validator WholeNumber(std::int32_t min, std::int32_t max);

// A decimal number by ReadDecimal within [min, max]. CLI11 receives its
// shortest exact digits (DecimalToStr), which StrToDecimal and CLI11 read
// back as the same double.
CLI::Validator DecimalNumber(double min, double max);

}  // namespace tkv::tool
