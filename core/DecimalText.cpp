#include "core/DecimalText.h"

#include <charconv>
#include <cmath>

#include "core/TextConversion.h"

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

}  // namespace

std::optional<double> StrToDecimal(std::string_view text) {
  if (const std::optional<std::int32_t> whole = StrToInt(text)) return *whole;

  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  text.remove_prefix(i);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!IsPlainDecimal(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A magnitude beyond the doubles' range, too large or too small, is refused.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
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
