// Text to integer against the documented rules, checked by a parser written
// apart from the program's: leading spaces, an optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x"; nothing else. Decimal
// values must fit a signed 32-bit integer; hexadecimal ones may use all 32 bits
// and are read as two's complement. Every accepted value, and the integer the
// input's first bytes spell, must come back unchanged through IntToStr and
// through the other textual forms of the same number.

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/TextConversion.h"
#include "fuzz/FuzzSupport.h"

namespace {

using tkv::fuzzing::Require;

std::optional<std::int32_t> ParseByTheRules(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }

  // from_chars into an unsigned type takes digits only: no sign, no prefix,
  // no spaces; it reports a value beyond 64 bits as out of range.
  std::uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;

  if (base == 10) {
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (magnitude > (std::uint64_t{1} << 31) || value < INT32_MIN || value > INT32_MAX)
      return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (magnitude > 0xFFFF'FFFFu) return std::nullopt;
  // Two's complement of 32 bits: 0x80000000 and above are negative.
  std::int64_t value = magnitude >= 0x8000'0000u
                           ? static_cast<std::int64_t>(magnitude) - 0x1'0000'0000
                           : static_cast<std::int64_t>(magnitude);
  if (negative) value = -value;
  if (value > INT32_MAX) value -= 0x1'0000'0000;  // -(-2^31) wraps round to -2^31
  return static_cast<std::int32_t>(value);
}

std::string Hex(std::int32_t value, bool upper) {
  char digits[16];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(value), 16);
  std::string text(digits, end);
  if (upper)
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The forms in which `value` may be written; each must read back as `value`.
void RequireRoundTrips(std::int32_t value) {
  const std::string decimal = tkv::IntToStr(value);
  const std::string unsignedPart = value < 0 ? decimal.substr(1) : decimal;
  const std::string forms[] = {
      decimal,
      "   " + decimal,
      value < 0 ? decimal : "+" + decimal,
      (value < 0 ? " -" : " +") + std::string("0000") + unsignedPart,
      "$" + Hex(value, true),
      "0x" + Hex(value, false),
      "  0X" + Hex(value, true),
  };
  for (const std::string& form : forms) {
    Require(tkv::StrToInt(form) == value, "a number's textual forms read back as the number");
    Require(ParseByTheRules(form) == value, "the rules accept a number's textual forms");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> value = tkv::StrToInt(text);
  Require(value == ParseByTheRules(text), "StrToInt follows the documented rules");
  if (value) RequireRoundTrips(*value);

  tkv::fuzzing::InputBytes input(data, size);
  RequireRoundTrips(static_cast<std::int32_t>(input.Uint(4)));
  return 0;
}
