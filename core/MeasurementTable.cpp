/*
 * Turns measurements, comparisons, profiles, histograms and projections into rows of typed cells,
 * and rows into separated text. Header and row builders come in pairs whose columns must agree in
 * number and order, since nothing checks one against the other. Cells keep their type until
 * FormatField, which lets text be quoted while numbers pass unchanged. FormatTable puts the lines
 * together through FormatTableLine.
 */
#include "core/MeasurementTable.h"

#include <string_view>

#include "core/DecimalText.h"
#include "core/TextConversion.h"

namespace tkv {

namespace {

// Whether a spreadsheet would read the text as a formula (or, after a tab or
// a carriage return, be led to).
bool StartsLikeAFormula(const std::string& text) {
  // front() needs a character to read, hence the test for empty text first.
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos;
}

// With commas, `a,b` is wrapped in quotes, while with tabs it is returned as it is. `=1+2` becomes
// `"'=1+2"` with either separator.
std::string SpreadsheetText(const std::string& text, TableSeparator separator) {
  const char split = separator == TableSeparator::Comma ? ',' : '\t';
  const bool formula = StartsLikeAFormula(text);
  if (!formula && text.find_first_of(std::string{split, '"', '\n', '\r'}) == std::string::npos)
    return text;
  std::string quoted = formula ? "\"'" : "\"";
  for (char c : text) {
    // Doubling keeps an inner quote from ending the cell: `a"b` is written as `"a""b"`.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

TableField Cell(const std::optional<double>& value) {
  // A default TableField holds std::monostate, its first alternative, and prints as nothing.
  return value ? TableField(*value) : TableField();
}

// The Poisson columns of a row (MeasurementHeader).
void AppendEstimates(TableRow& row, const PoissonEstimates& e) {
  // Adds nine cells whatever is missing, in the order of the nine names that end
  // MeasurementHeader; an absent estimate leaves an empty cell so that later ones stay in their
  // columns.
  row.emplace_back(e.Confidence);
  row.emplace_back(e.Photons ? TableField(e.Photons->Lower) : TableField());
  row.emplace_back(e.Photons ? TableField(e.Photons->Upper) : TableField());
  row.emplace_back(Cell(e.BackgroundExpected));
  row.emplace_back(e.Net ? TableField(e.Net->Lower) : TableField());
  row.emplace_back(e.Net ? TableField(e.Net->Upper) : TableField());
  row.emplace_back(Cell(e.UpperLimit));
  row.emplace_back(Cell(e.Significance));
  row.emplace_back(e.LiMaTooFewCounts() ? TableField(std::string("n/a")) : Cell(e.LiMa));
}

// Whole numbers narrower than a cell's, such as the 16-bit Max, are widened to std::int64_t;
// floating-point values stay doubles.
template <typename T>
TableField Optional(const std::optional<T>& value) {
  if (!value) return std::monostate{};
  if constexpr (std::is_floating_point_v<T>)
    return *value;
  else
    return static_cast<std::int64_t>(*value);
}

// A row of the given cells, each put in place: copying cells out of an
// initializer list makes GCC 12 warn, wrongly, of an uninitialised string.
template <typename... Fields>
TableRow Row(Fields&&... fields) {
  TableRow row;
  row.reserve(sizeof...(fields));
  (row.emplace_back(std::forward<Fields>(fields)), ...);
  // The fold over the comma operator runs from left to right, so the cells land in the order of
  // the arguments.
  return row;
}

TableRow Words(std::initializer_list<const char*> names) {
  TableRow row;
  row.reserve(names.size());
  for (const char* name : names) row.emplace_back(std::string(name));
  return row;
}

// Cells hold signed 64-bit numbers, so sizes and indices are converted explicitly.
std::int64_t Whole(std::size_t n) {
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::string FieldText(const TableField& field) {
  // The case numbers are the positions of the alternatives in TableField and must change with
  // them; position 0, the empty cell, falls to the default.
  switch (field.index()) {
    case 1:
      return IntToStr(std::get<std::int64_t>(field));
    case 2:
      return DecimalToStr(std::get<double>(field));
    case 3:
      return std::get<std::string>(field);
    default:
      return {};
  }
}

std::string FormatField(const TableField& field, TableSeparator separator) {
  // A number such as -5 also starts with a formula character, but never reaches SpreadsheetText
  // and so stays a number.
  if (const auto* text = std::get_if<std::string>(&field)) return SpreadsheetText(*text, separator);
  return FieldText(field);
}

std::string FormatTableLine(std::span<const TableField> row, TableSeparator separator) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    // An empty cell still gets its separator, so the cells after it keep their columns.
    if (i > 0) line += separator == TableSeparator::Comma ? ',' : '\t';
    line += FormatField(row[i], separator);
  }
  return line + '\n';
}

std::string FormatTable(std::span<const TableField> header, std::span<const TableRow> rows,
                        TableSeparator separator) {
  std::string text = FormatTableLine(header, separator);
  for (const TableRow& row : rows) text += FormatTableLine(row, separator);
  return text;
}

// The header has 21 columns, or 23 with the net pair. `withNet` must be the same here as in
// MeasurementRow, or the estimates shift by two columns.
TableRow MeasurementHeader(bool withNet) {
  TableRow header = Words({"file", "region", "name", "shape", "pixels", "photons", "photons_error",
                           "nonzero", "mean", "max", "centroid_x", "centroid_y"});
  if (withNet) {
    header.emplace_back(std::string("net"));
    header.emplace_back(std::string("net_error"));
  }
  for (const char* name : {"confidence", "photons_lo", "photons_hi", "background_expected",
                           "net_lo", "net_hi", "upper_limit", "significance", "li_ma"})
    header.emplace_back(std::string(name));
  return header;
}

TableRow MeasurementRow(std::string_view source, std::size_t regionNumber, const Region& region,
                        const RegionMeasurement& measurement, bool withNet) {
  const Measurement& m = measurement.Values;
  TableRow row =
      Row(std::string(source), Whole(regionNumber), region.Name,
          std::string(ShapeName(region.Kind())), m.Pixels, m.Photons, m.PhotonsError, m.NonZero,
          Optional(m.Mean), Optional(m.Max), Optional(m.CentroidX), Optional(m.CentroidY));
  if (withNet) {
    // A missing net signal, as for a background region, still fills both columns with empty cells.
    const std::optional<NetSignal>& net = measurement.Net;
    row.emplace_back(net ? TableField(net->Net) : TableField());
    row.emplace_back(net ? TableField(net->Error) : TableField());
  }
  // The estimates are computed here, once for each row made.
  AppendEstimates(row, EstimatesOf(measurement));
  return row;
}

std::vector<TableRow> MeasurementRows(std::string_view source, const RegionSet& regions,
                                      std::span<const RegionMeasurement> measurements,
                                      std::span<const std::size_t> numbers) {
  std::vector<TableRow> rows;
  rows.reserve(measurements.size());
  // Regions are looked up by Index, not by position, because exclusions have no measurement; an
  // Index outside the set is skipped. Without `numbers`, a region that follows one exclusion is
  // therefore numbered 2, not 1. A list that is too short falls back to Index + 1 for the rest.
  for (const RegionMeasurement& measurement : measurements)
    if (measurement.Index < regions.Size())
      rows.push_back(MeasurementRow(
          source,
          measurement.Index < numbers.size() ? numbers[measurement.Index] : measurement.Index + 1,
          regions.Regions()[measurement.Index], measurement, regions.HasBackground()));
  return rows;
}

TableRow ComparisonHeader() {
  return Words(
      {"region", "name", "shape", "image1_minus_image2", "image1_minus_image2_error", "removed"});
}

// The cells follow ComparisonHeader; an empty Removed becomes an empty cell, distinct from a 0
// that was measured.
TableRow ComparisonRow(std::size_t regionNumber, const Region& region,
                       const ImageComparison& comparison) {
  return Row(Whole(regionNumber), region.Name, std::string(ShapeName(region.Kind())),
             comparison.Difference, comparison.DifferenceError, Optional(comparison.Removed));
}

TableRow ProfileHeader() {
  return Words({"distance", "x", "y", "pixels", "photons", "mean"});
}

TableRow ProfileRow(const ProfileStep& step) {
  return Row(step.Distance, step.Centre.X, step.Centre.Y, step.Pixels, step.Photons,
             Optional(step.Mean));
}

TableRow HistogramHeader() {
  return Words({"count", "pixels"});
}

std::vector<TableRow> HistogramRows(std::span<const std::int64_t> histogram) {
  std::vector<TableRow> rows;
  rows.reserve(histogram.size());
  // The index is the count itself, and counts no pixel has keep their row: {5, 0, 2} gives the
  // rows 0,5 then 1,0 then 2,2.
  for (std::size_t c = 0; c < histogram.size(); ++c) rows.push_back(Row(Whole(c), histogram[c]));
  return rows;
}

TableRow ProjectionHeader(std::string_view axis) {
  return Row(std::string(axis), std::string("photons"), std::string("pixels"));
}

std::vector<TableRow> ProjectionRows(const Projection& projection) {
  std::vector<TableRow> rows;
  rows.reserve(projection.Photons.size());
  // Entry i lies at coordinate First + i, so with First = 10 the rows start 10, 11. Pixels is read
  // with the same index and must be at least as long as Photons.
  for (std::size_t i = 0; i < projection.Photons.size(); ++i)
    rows.push_back(Row(std::int64_t{projection.First} + Whole(i), projection.Photons[i],
                       projection.Pixels[i]));
  return rows;
}

}  // namespace tkv
