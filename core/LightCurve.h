#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/FrameSeries.h"
#include "core/SeriesError.h"

namespace tkv {

// How the frames of a range are grouped into the rows of a light curve:
// consecutive bins of Width frames (the last one may hold fewer), or a
// moving sum, one row for every window of Width consecutive frames.
enum class BinKind { Bins, Moving };

struct Binning {
  BinKind Kind = BinKind::Bins;
  std::size_t Width = 1;
};

// The frames a row sums, numbered from 1 in the series.
struct BinFrames {
  std::size_t First = 0;
  std::size_t Last = 0;
  friend bool operator==(const BinFrames&, const BinFrames&) = default;
};

// The rows `binning` makes of the frames of `range` (a range within the
// series). Throws SeriesError BadRange for a width of 0 or a moving sum
// wider than the range.
std::vector<BinFrames> BinRows(FrameRange range, Binning binning);

// When the frames were taken: frame n at time n (the frame number), or, with
// an interval of Δ seconds, during (n - 1) Δ .. n Δ from the start.
struct FrameTiming {
  std::optional<double> IntervalSeconds;

  // The middle of a row: (First + Last) / 2 in frame numbers, or
  // (First - 1 + Last) / 2 * Δ in seconds.
  double TimeOf(const BinFrames& bin) const;
};

// The photons of every region in every row of a light curve: what one pass
// over the frames gives, before any statistics.
struct SeriesPhotons {
  std::vector<BinFrames> Bins;
  std::vector<std::size_t> FramesRead;  // per row: its frames less the skipped ones
  std::size_t Regions = 0;
  std::vector<std::int64_t> Pixels;   // per region
  std::vector<bool> IsBackground;     // per region: part of the background
  std::vector<bool> IsExcluded;       // per region: an exclusion, which has no row
  std::vector<std::int64_t> Photons;  // per row and region: Photons[row * Regions + region]
  bool HasBackground = false;
  std::int64_t BackgroundPixels = 0;
  std::vector<std::int64_t> BackgroundPhotons;  // per row
  std::vector<SeriesError> Skipped;             // the bad frames left out, in order

  std::int64_t PhotonsOf(std::size_t row, std::size_t region) const {
    return Photons[row * Regions + region];
  }
};

// Where a region's counts first depart from its baseline (arith/ChangePoint.h
// finds it).
struct ChangePoint {
  std::size_t Region = 0;  // from 0
  std::size_t Row = 0;     // the row of the light curve, from 0
  double PValue = 1;       // of its counts against the baseline's
  std::int64_t BaselinePhotons = 0;
  std::size_t BaselineFrames = 0;  // the frames read in the baseline
  friend bool operator==(const ChangePoint&, const ChangePoint&) = default;
};

}  // namespace tkv
