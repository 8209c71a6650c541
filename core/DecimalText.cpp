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
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // 32 characters hold the longest double ("-2.2250738585072014e-308").
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace tkv
