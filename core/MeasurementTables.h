#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/CountPlane.h"
#include "core/ImageWorkspace.h"
#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"

namespace tkv {

// The two tables of the 測定 window, made in one place so that the window's
// CSV and `tkvtool measure --work` give the same bytes for the same work.

// An image to measure and how the tables name it (ImageTitle). An image that holds
// nothing has no plane here: it has no rows, rather than rows of zeros that
// look measured.
struct TableImage {
  std::string Title;
  const CountPlane* Plane = nullptr;
};

struct MeasurementTables {
  TableRow Header;
  std::vector<TableRow> Rows;  // every region on each image that has a plane, in order
  // One row per region across Image 1 and Image 2 (CompareImages), when both
  // have planes; none otherwise.
  std::vector<TableRow> ComparisonRows;
};

// Measures every region of `regions` on Image 1, 2 and 3 (`images`, indexed
// by ViewId - 1), the rows named by the regions' `numbers`, with Poisson
// estimates at `confidence` (std::invalid_argument for a level
// CheckConfidence refuses). The comparison's removed photons are given when
// `imageThreeIsDifference` and Image 3 has a plane.
MeasurementTables MeasureImages(const RegionSet& regions, std::span<const std::size_t> numbers,
                                const std::array<TableImage, ViewCount>& images,
                                bool imageThreeIsDifference, double confidence = DefaultConfidence);

// The tables as text: the measurements (header and rows), an empty line, the
// comparisons (header and rows).
std::string FormatMeasurementTables(const MeasurementTables& tables, TableSeparator separator);

}  // namespace tkv
