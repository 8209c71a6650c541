#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/LightCurve.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"
#include "core/Region.h"

namespace tkv {

// How the numbers of a light curve are worked out: the confidence level of
// its intervals, and when its frames were taken.
struct LightCurveOptions {
  double Confidence = DefaultConfidence;
  FrameTiming Timing;
};

// One region in one row of a light curve, with the numbers of the
// measurements (PoissonEstimates.h) for the photons summed over the row's
// frames. A value that does not apply is empty: the net numbers without a
// background and for a background region itself, the rate without an
// interval, and every interval and rate of a row whose frames were all
// skipped.
struct LightCurvePoint {
  std::size_t Row = 0;  // from 0
  BinFrames Frames;
  double Time = 0;
  std::size_t Region = 0;  // from 0
  std::int64_t Pixels = 0;
  std::int64_t Photons = 0;
  std::optional<CountInterval> PhotonsInterval;  // Garwood's
  std::optional<double> Net;                     // N - N_bg * A_src / A_bg
  std::optional<CountInterval> NetInterval;      // Kraft-Burrows-Nousek
  std::optional<double> Significance;            // sigma of P(X >= N; b)
  std::optional<double> Rate;                    // photons per second of the frames read
  std::optional<CountInterval> RateInterval;

  friend bool operator==(const LightCurvePoint&, const LightCurvePoint&) = default;
};

// The point of region `region` in row `row`. Throws std::invalid_argument for
// a confidence level CheckConfidence refuses.
LightCurvePoint LightCurvePointOf(const SeriesPhotons& photons, std::size_t row, std::size_t region,
                                  const LightCurveOptions& options);

// Every point, row after row, the regions of a row in order, exclusion
// regions left out (they have no row): the points of LightCurvePointOf. Points of the same counts
// (photons, pixels and the background's) share one working out of their Poisson numbers, which a
// light curve of few photons per bin repeats in most rows.
std::vector<LightCurvePoint> LightCurvePoints(const SeriesPhotons& photons,
                                              const LightCurveOptions& options);

// bin,first,last,time,region,name,pixels,photons,photons_lo,photons_hi,net,
// net_lo,net_hi,significance, and rate,rate_lo,rate_hi with an interval.
TableRow LightCurveHeader(bool withRate);

// One line of that table: bin and region numbered from 1.
TableRow LightCurveRow(const LightCurvePoint& point, const Region& region, bool withRate);

// The whole table as CSV, header first, one line per point (in the order of
// LightCurvePoints); `regions` name the points' regions.
std::string LightCurveCsv(std::span<const LightCurvePoint> points, std::span<const Region> regions,
                          bool withRate);

// region,name,bin,first,last,time,photons,p_value,baseline_photons,
// baseline_frames: the change points (arith/ChangePoint.h), one line per
// region that has one.
TableRow ChangePointHeader();
TableRow ChangePointRow(const ChangePoint& change, const SeriesPhotons& photons,
                        const Region& region, const FrameTiming& timing);

}  // namespace tkv
