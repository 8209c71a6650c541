#include "cli/CoordinateOption.h"

#include <cmath>

#include "core/DecimalText.h"
#include "core/Region.h"

namespace tkv::tool {

std::optional<std::array<double, 4>> ReadLineOption(std::string_view text) {
  std::array<double, 4> numbers{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::size_t comma = text.find(',', start);
    const bool last = i + 1 == numbers.size();
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const std::optional<double> value = StrToDecimal(text.substr(start, comma - start));
    if (!value || std::fabs(*value) > MaxRegionCoordinate) return std::nullopt;
    numbers[i] = *value;
    start = comma + 1;
  }
  return numbers;
}

CLI::Validator LineCoordinates() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::optional<std::array<double, 4>> numbers = ReadLineOption(text);
        if (!numbers) return "'" + text + "' is not four numbers X1,Y1,X2,Y2 within +-1000000";
        text = DecimalToStr((*numbers)[0]) + ',' + DecimalToStr((*numbers)[1]) + ',' +
               DecimalToStr((*numbers)[2]) + ',' + DecimalToStr((*numbers)[3]);
        return {};
      },
      "X1,Y1,X2,Y2");
}

CLI::Validator DecimalNumber(double min, double max) {
  const std::string range = DecimalToStr(min) + ".." + DecimalToStr(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const std::optional<double> value = StrToDecimal(text);
        if (!value) return "'" + text + "' is not a number";
        if (*value < min || *value > max) return "'" + text + "' is out of range " + range;
        text = DecimalToStr(*value);
        return {};
      },
      "NUMBER in " + range);
}

}  // namespace tkv::tool
