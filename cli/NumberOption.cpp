#include "cli/NumberOption.h"

#include "core/DecimalText.h"
#include "core/TextConversion.h"

namespace tkv::tool {

namespace {

// Whether StrToInt refused `text` only for its size: with every digit made 0
// (and, after "$" or "x", every hexadecimal letter too) it reads as a number.
// StrToInt itself then judged the rest of its form.
bool IsTooLargeWholeNumber(std::string_view text) {
  std::string zeros(text);
  const bool hex = zeros.find_first_of("$xX") != std::string::npos;
  for (char& c : zeros) {
    const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if ((c >= '1' && c <= '9') || (hex && hexLetter)) c = '0';
  }
  return StrToInt(zeros).has_value();
}

}  // namespace

CLI::Validator WholeNumber(std::int32_t min, std::int32_t max) {
  const std::string range = IntToStr(min) + ".." + IntToStr(max);
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        const std::optional<std::int32_t> value = StrToInt(text);
        if (!value && IsTooLargeWholeNumber(text)) return OutOfRangeMessage(text, min, max);
        if (!value) return "'" + text + "' is not a whole number";
        if (*value < min || *value > max) return OutOfRangeMessage(text, min, max);
        text = IntToStr(*value);
        return {};
      },
      "INT in " + range);
}

CLI::Validator DecimalNumber(double min, double max) {
  const std::string range = DecimalToStr(min) + ".." + DecimalToStr(max);
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        const DecimalReading reading = ReadDecimal(text);
        if (reading.Error != DecimalTextError::None)
          return DecimalTextErrorMessage(reading.Error, text);
        if (reading.Value < min || reading.Value > max) return OutOfRangeMessage(text, min, max);
        text = DecimalToStr(reading.Value);
        return {};
      },
      "NUMBER in " + range);
}

}  // namespace tkv::tool
