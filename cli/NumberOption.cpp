#include "cli/NumberOption.h"

#include <charconv>
#include <cmath>

#include "core/PoissonStatistics.h"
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

std::string RangeText(double min, double max) {
  return FloatToStr(min) + ".." + FloatToStr(max);
}

}  // namespace

CLI::Validator WholeNumber(std::int32_t min, std::int32_t max) {
  const std::string range = IntToStr(min) + ".." + IntToStr(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const std::optional<std::int32_t> value = StrToInt(text);
        if (!value && IsTooLargeWholeNumber(text)) return "'" + text + "' is out of range " + range;
        if (!value) return "'" + text + "' is not a whole number";
        if (*value < min || *value > max) return "'" + text + "' is out of range " + range;
        text = IntToStr(*value);
        return {};
      },
      "INT in " + range);
}

std::optional<double> ReadRealNumber(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  if (text[start] == '+' && start + 1 < text.size() && text[start + 1] != '-') ++start;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data() + start, end, value);
  if (stop != end) return std::nullopt;
  // Beyond the range of a double (either way) reads as infinity, which no
  // range holds: the message then says "out of range".
  if (error == std::errc::result_out_of_range) return text[start] == '-' ? -HUGE_VAL : HUGE_VAL;
  if (error != std::errc()) return std::nullopt;
  if (std::isnan(value)) return std::nullopt;
  return value;
}

CLI::Validator RealNumber(double min, double max) {
  const std::string range = RangeText(min, max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const std::optional<double> value = ReadRealNumber(text);
        if (!value) return "'" + text + "' is not a number";
        if (!(*value >= min && *value <= max)) return "'" + text + "' is out of range " + range;
        return {};
      },
      "NUMBER in " + range);
}

CLI::Validator ConfidenceLevel() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        double level = 0;
        const ConfidenceProblem problem = ReadConfidence(text, level);
        if (problem == ConfidenceProblem::None) return {};
        return "'" + text + "': " + ConfidenceProblemMessage(problem);
      },
      "LEVEL in (0, 1)");
}

}  // namespace tkv::tool
