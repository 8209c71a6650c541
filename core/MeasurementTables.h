#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/CountPlane.h"
#include "core/ImageWorkspace.h"
#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"

namespace tkv {

// The two tables of the 測定 window, made in one place so that the window's
// CSV and `tkvtool measure --work` give the same bytes for the same work.

// An image to measure and how the tables name it (ImageTitle). An image that
// holds nothing has no plane here.
struct TableImage {
  std::string Title;
  const CountPlane* Plane = nullptr;
};

// The text shown in place of every value of an image that holds nothing.
inline constexpr std::string_view AbsentValue = "\u2014";

struct MeasurementTables {
  TableRow Header;
  // Each image's rows, one per region that is not an exclusion, in order; an
  // image without a plane has rows of AbsentValue rather than zeros that look
  // measured.
  std::vector<TableRow> Rows;
  std::vector<bool> RowHoldsImage;  // of each row: measured, not an AbsentValue row
  // One row per such region across Image 1 and Image 2 (CompareImages),
  // AbsentValue rows unless both have planes.
  std::vector<TableRow> ComparisonRows;
  bool ComparisonHoldsImages = true;
};

// Measures `regions` on Image 1, 2 and 3 (`images`, indexed by ViewId - 1),
// the rows named by the regions' `numbers` (1, 2, ... where there are none),
// with Poisson estimates at `confidence` (std::invalid_argument for a level
// CheckConfidence refuses). The comparison's removed photons are given when
// `imageThreeIsDifference` and Image 3 has a plane. Runs on any thread.
MeasurementTables MeasureImages(const std::vector<Region>& regions,
                                std::span<const std::size_t> numbers,
                                const std::array<TableImage, ViewCount>& images,
                                bool imageThreeIsDifference, double confidence = DefaultConfidence);

// The tables as they are copied and saved: the measurements (header and the
// rows of images that hold one), an empty line, the comparisons (header, and
// rows when Image 1 and Image 2 both hold images).
std::string FormatMeasurementTables(const MeasurementTables& tables, TableSeparator separator);

}  // namespace tkv
