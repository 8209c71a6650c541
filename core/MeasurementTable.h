#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Measurement.h"
#include "core/Profile.h"
#include "core/Region.h"

namespace tkv {

// The tables of measurements, profiles and histograms as text: comma-separated
// for files (CSV) and tab-separated for the clipboard, with a header line
// naming the columns. tkvtool prints these and the window copies and saves
// them, so both give the same digits; Python's values are the same doubles
// (its repr() prints these digits).

enum class TableSeparator { Comma, Tab };

// One cell: nothing (a value that does not exist: the mean of no pixels), a
// whole number, a number with a fraction, or text.
using TableField = std::variant<std::monostate, std::int64_t, double, std::string>;
using TableRow = std::vector<TableField>;

// A cell as a person reads it (in the window's tables). Nothing is empty;
// whole numbers are plain digits; other numbers are DecimalToStr's shortest
// exact digits; text is itself.
std::string FieldText(const TableField& field);

// A cell as a spreadsheet must read it (files and the clipboard): FieldText,
// with text in double quotes and each quote doubled when it holds the
// separator, a quote or a line break. Text that a spreadsheet would take for
// a formula, one starting with "=", "+", "-", "@", a tab or a carriage
// return, gets a leading "'" and the quotes (OWASP's advice against CSV
// injection), so that `text={=1+2}` in a region file stays text. Numbers
// stay numbers: only text cells are changed.
std::string FormatField(const TableField& field, TableSeparator separator);

// The cells joined by the separator, ending in "\n".
std::string FormatTableLine(std::span<const TableField> row, TableSeparator separator);

// The header line and then every row.
std::string FormatTable(std::span<const TableField> header, std::span<const TableRow> rows,
                        TableSeparator separator);

// file,region,name,shape,pixels,photons,photons_error,nonzero,mean,max,
// centroid_x,centroid_y, and ,net,net_error when a region is the background,
// then the Poisson estimates (EstimatesOf):
// confidence,photons_lo,photons_hi,background_expected,net_lo,net_hi,
// upper_limit,significance,li_ma.
TableRow MeasurementHeader(bool withNet);

// One line of that table: `source` names the image (a file name, or the
// window's "Image 1"), `regionNumber` counts from 1 in the regions' order.
// The net columns are empty for the background region itself; so is every
// estimate that does not apply (PoissonEstimates), except li_ma, which reads
// "n/a" where Li & Ma's formula is left out for too few counts.
TableRow MeasurementRow(std::string_view source, std::size_t regionNumber, const Region& region,
                        const RegionMeasurement& measurement, bool withNet);

// The rows of every region of the set measured on one image, in order,
// numbered by `numbers` (the regions' own numbers), or 1, 2, ... without them.
std::vector<TableRow> MeasurementRows(std::string_view source, const RegionSet& regions,
                                      std::span<const RegionMeasurement> measurements,
                                      std::span<const std::size_t> numbers = {});

// region,name,shape,image1_minus_image2,image1_minus_image2_error,removed:
// one region across the images (CompareImages); removed is empty unless
// Image 3 is the result of a difference.
TableRow ComparisonHeader();
TableRow ComparisonRow(std::size_t regionNumber, const Region& region,
                       const ImageComparison& comparison);

// distance,x,y,pixels,photons,mean: one line per step of a line profile.
TableRow ProfileHeader();
TableRow ProfileRow(const ProfileStep& step);

// count,pixels: one line per count from 0 to the largest.
TableRow HistogramHeader();
std::vector<TableRow> HistogramRows(std::span<const std::int64_t> histogram);

// x,photons,pixels (or y,...) for a projection of a region.
TableRow ProjectionHeader(std::string_view axis);
std::vector<TableRow> ProjectionRows(const Projection& projection);

}  // namespace tkv
