/*
 * Reads the four ends of a line, stopping at the first problem. The CLI11 validator uses the same
 * reader and writes the accepted numbers back as text, which the command can read again.
 */
#include "cli/CoordinateOption.h"

#include "core/DecimalText.h"
#include "core/Region.h"

namespace tkv::tool {

LineOption ReadLineOption(std::string_view text) {
  LineOption line;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.Ends.size(); ++i) {
    const std::size_t comma = text.find(',', start);
    const bool last = i + 1 == line.Ends.size();
    // Each number but the last needs a comma after it, and the last must have none: "1,2,3" fails
    // at the third number, "1,2,3,4,5" at the fourth.
    if (last != (comma == std::string_view::npos)) {
      line.Problem = "'" + std::string(text) + "' is not four numbers X1,Y1,X2,Y2";
      return line;
    }
    // For the last number `comma` is npos, and substr cuts the huge length to the rest of the
    // text.
    const std::string_view part = text.substr(start, comma - start);
    const DecimalReading reading = ReadDecimal(part);
    if (reading.Error != DecimalTextError::None) {
      line.Problem = DecimalTextErrorMessage(reading.Error, part);
      return line;
    }
    if (reading.Value < -MaxRegionCoordinate || reading.Value > MaxRegionCoordinate) {
      line.Problem = OutOfRangeMessage(part, -MaxRegionCoordinate, MaxRegionCoordinate);
      return line;
    }
    line.Ends[i] = reading.Value;
    start = comma + 1;
  }
  return line;
}

CLI::Validator LineCoordinates() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const LineOption line = ReadLineOption(text);
        if (!line.Problem.empty()) return line.Problem;
        text = DecimalToStr(line.Ends[0]) + ',' + DecimalToStr(line.Ends[1]) + ',' +
               DecimalToStr(line.Ends[2]) + ',' + DecimalToStr(line.Ends[3]);
        return {};
      },
      "X1,Y1,X2,Y2");
}

}  // namespace tkv::tool
