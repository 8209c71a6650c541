#include "core/TextConversion.h"

#include <cstdio>
#include <limits>

#include "core/HexText.h"

namespace tkv {

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string FloatToStr(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  // "%G" writes exponents as "E+15" or "E-07"; the general format shows them
  // without a plus sign or leading zeros ("E15", "E-7").
  if (auto e = text.find('E'); e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    bool negative = text[e + 1] == '-';
    std::size_t digits = text.find_first_not_of("+-0", e + 1);
    std::string exponent = digits == std::string::npos ? "0" : text.substr(digits);
    text = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  return text;
}

std::optional<std::int32_t> StrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;

  // Decimal values must fit a signed 32-bit integer; hexadecimal ones may use
  // all 32 bits and are then read as two's complement ("$FFFFFFFF" is -1).
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return std::nullopt;
  }

  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = ~bits + 1u;
  return static_cast<std::int32_t>(bits);
}

}  // namespace tkv
