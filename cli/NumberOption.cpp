#include "cli/NumberOption.h"

#include "core/TextConversion.h"

namespace tkv::tool {

CLI::Validator WholeNumber(std::int32_t min, std::int32_t max) {
  const std::string range = IntToStr(min) + ".." + IntToStr(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const std::optional<std::int32_t> value = StrToInt(text);
        if (!value) return "'" + text + "' is not a whole number";
        if (*value < min || *value > max) return "'" + text + "' is out of range " + range;
        text = IntToStr(*value);
        return {};
      },
      "INT in " + range);
}

}  // namespace tkv::tool
