#include "core/MeasurementTables.h"

namespace tkv {

MeasurementTables MeasureImages(const RegionSet& regions, std::span<const std::size_t> numbers,
                                const std::array<TableImage, ViewCount>& images,
                                bool imageThreeIsDifference, double confidence) {
  MeasurementTables tables;
  tables.Header = MeasurementHeader(regions.HasBackground());
  std::array<std::vector<RegionMeasurement>, ViewCount> measured;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!images[i].Plane) continue;
    measured[i] = regions.Measure(*images[i].Plane, confidence);
    for (TableRow& row : MeasurementRows(images[i].Title, regions, measured[i], numbers))
      tables.Rows.push_back(std::move(row));
  }
  if (!images[0].Plane || !images[1].Plane) return tables;
  const bool removed = imageThreeIsDifference && images[2].Plane;
  for (std::size_t i = 0; i < regions.Size(); ++i) {
    std::optional<std::int64_t> image3;
    if (removed) image3 = measured[2][i].Values.Photons;
    tables.ComparisonRows.push_back(
        ComparisonRow(i < numbers.size() ? numbers[i] : i + 1, regions.Regions()[i],
                      CompareImages(measured[0][i].Values, measured[1][i].Values, image3)));
  }
  return tables;
}

std::string FormatMeasurementTables(const MeasurementTables& tables, TableSeparator separator) {
  return FormatTable(tables.Header, tables.Rows, separator) + "\n" +
         FormatTable(ComparisonHeader(), tables.ComparisonRows, separator);
}

}  // namespace tkv
