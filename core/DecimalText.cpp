#include "core/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tkv {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the text is digits with at most one point (at least one digit) and
// an optional exponent: the only shapes given to from_chars, which would
// otherwise also take "inf", "nan" and hexadecimal fractions.
bool IsPlainDecimal(std::string_view text) {
  std::size_t i = 0, digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponentStart) return false;
  }
  return i == text.size();
}

// The power of ten of the first non-zero digit of a text IsPlainDecimal
// took, saturated far beyond any double's; only its sign matters here.
long long LeadingPowerOfTen(std::string_view text) {
  long long power = 0;
  bool seenDigit = false, afterPoint = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
    } else if (!seenDigit && text[i] == '0') {
      if (afterPoint) --power;
    } else if (!seenDigit) {
      seenDigit = true;
      if (afterPoint) --power;
    } else if (!afterPoint) {
      ++power;
    }
  }
  if (i == text.size()) return power;
  const bool negative = i + 1 < text.size() && text[i + 1] == '-';
  long long exponent = 0;
  for (++i; i < text.size(); ++i)
    if (IsDigit(text[i])) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
  return power + (negative ? -exponent : exponent);
}

}  // namespace

DecimalReading ReadDecimal(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {0, DecimalTextError::NotDecimal};
  std::string_view number = text.substr(start);
  bool negative = false;
  if (number.front() == '+' || number.front() == '-') {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  if (!IsPlainDecimal(number)) return {0, DecimalTextError::NotDecimal};
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too small to tell from 0 is 0; too large is refused.
    if (LeadingPowerOfTen(number) < 0) return {0, DecimalTextError::None};
    return {0, DecimalTextError::TooLarge};
  }
  if (error != std::errc() || end != number.data() + number.size())
    return {0, DecimalTextError::NotDecimal};
  // -0 is 0: a sign on nothing changes no coordinate, and prints as "0".
  return {negative && value != 0 ? -value : value, DecimalTextError::None};
}

std::optional<double> StrToDecimal(std::string_view text) {
  const DecimalReading reading = ReadDecimal(text);
  if (reading.Error != DecimalTextError::None) return std::nullopt;
  return reading.Value;
}

std::string DecimalTextErrorMessage(DecimalTextError error, std::string_view text) {
  const std::string quoted = "'" + std::string(text) + "'";
  switch (error) {
    case DecimalTextError::None:
      break;
    case DecimalTextError::NotDecimal:
      return quoted + " is not a decimal number";
    case DecimalTextError::TooLarge:
      return quoted + " is too large a number";
  }
  return quoted + " is a number";
}

std::string OutOfRangeMessage(std::string_view text, double min, double max) {
  return "'" + std::string(text) + "' is out of range " + DecimalToStr(min) + ".." +
         DecimalToStr(max);
}

std::string DecimalToStr(double value) {
  if (value == 0) return "0";
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The shortest digits that read back exactly, as d.ddde+XX.
  char buffer[40];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) return "?";  // 40 characters hold any double
  const std::string_view text(buffer, end - buffer);
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  // Python's repr() keeps the exponent outside 1e-4 <= |value| < 1e16.
  if (exponent < -4 || exponent >= 16) return std::string(text);

  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(negative, e - negative))
    if (c != '.') digits += c;
  std::string plain = negative ? "-" : "";
  if (exponent < 0) {
    plain += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
    plain += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    plain += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  return plain;
}

}  // namespace tkv
