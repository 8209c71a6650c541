/*
 * Measures one list of regions on all the images and builds a table of measurements and one of
 * comparisons. A single RegionSet serves every image, so the results of two images line up
 * position by position, which the comparisons depend on. Images without a plane get placeholder
 * rows, which FormatMeasurementTables leaves out of the text.
 */
#include "core/MeasurementTables.h"

namespace tkv {

namespace {

// The columns that name a region in a row of the measurements (file, region,
// name, shape) and of the comparisons (region, name, shape); the values come
// after them.
constexpr std::size_t kMeasurementNaming = 4;
// Both constants must match the leading cells of MeasurementRow and ComparisonRow; if too small,
// Absent would overwrite a name.
constexpr std::size_t kComparisonNaming = 3;

// A row that names its region and shows AbsentValue for every value.
TableRow Absent(TableRow row, std::size_t naming) {
  // Empty cells are replaced too, and the row keeps its length, so it still fits the header.
  for (std::size_t i = naming; i < row.size(); ++i) row[i] = std::string(AbsentValue);
  return row;
}

}  // namespace

MeasurementTables MeasureImages(const std::vector<Region>& regions,
                                std::span<const std::size_t> numbers,
                                const std::array<TableImage, ViewCount>& images,
                                bool imageThreeIsDifference, double confidence) {
  const RegionSet set(regions);
  // The same fallback as in MeasurementRows, so a region has one number in every row.
  const auto numberOf = [&](std::size_t i) { return i < numbers.size() ? numbers[i] : i + 1; };
  std::array<std::vector<RegionMeasurement>, ViewCount> measured;
  MeasurementTables tables;
  tables.Header = MeasurementHeader(set.HasBackground());
  for (std::size_t v = 0; v < images.size(); ++v) {
    const std::string& title = images[v].Title;
    if (images[v].Plane) {
      measured[v] = set.Measure(*images[v].Plane, confidence);
      for (TableRow& row : MeasurementRows(title, set, measured[v], numbers)) {
        tables.Rows.push_back(std::move(row));
        tables.RowHoldsImage.push_back(true);
      }
      continue;
    }
    // The default measurement passed below only gives the row its cells; Absent replaces the
    // values.
    for (std::size_t i = 0; i < set.Size(); ++i) {
      if (set.Regions()[i].Exclude) continue;
      tables.Rows.push_back(
          Absent(MeasurementRow(title, numberOf(i), set.Regions()[i], {}, set.HasBackground()),
                 kMeasurementNaming));
      tables.RowHoldsImage.push_back(false);
    }
  }
  tables.ComparisonHoldsImages = images[0].Plane && images[1].Plane;
  for (std::size_t i = 0; i < set.Size(); ++i) {
    if (set.Regions()[i].Exclude) continue;
    if (!tables.ComparisonHoldsImages) {
      const Measurement none;
      tables.ComparisonRows.push_back(Absent(
          ComparisonRow(numberOf(i), set.Regions()[i], CompareImages(none, none, std::nullopt)),
          kComparisonNaming));
      continue;
    }
    // The measurement of region i: every image's rows name the same regions.
    const std::size_t k = tables.ComparisonRows.size();
    // `k` skips exclusions as Measure does: for a region, an exclusion and a region, the last has
    // i = 2 but k = 1.
    std::optional<std::int64_t> image3;
    // measured[2] is empty without a plane, so it must not be indexed then.
    if (imageThreeIsDifference && images[2].Plane) image3 = measured[2][k].Values.Photons;
    tables.ComparisonRows.push_back(
        ComparisonRow(numberOf(i), set.Regions()[i],
                      CompareImages(measured[0][k].Values, measured[1][k].Values, image3)));
  }
  return tables;
}

std::string FormatMeasurementTables(const MeasurementTables& tables, TableSeparator separator) {
  std::vector<TableRow> measured;
  for (std::size_t i = 0; i < tables.Rows.size(); ++i)
    if (tables.RowHoldsImage[i]) measured.push_back(tables.Rows[i]);
  const std::vector<TableRow> none;
  // FormatTable already ends its last line, so the added "\n" makes the empty line. The comparison
  // header is written even when no rows follow.
  return FormatTable(tables.Header, measured, separator) + "\n" +
         FormatTable(ComparisonHeader(),
                     tables.ComparisonHoldsImages ? tables.ComparisonRows : none, separator);
}

}  // namespace tkv
