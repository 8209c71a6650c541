/*
 * Cuts a range of frames into the rows of a light curve and gives a row its time.
 */
#include "core/LightCurve.h"

#include <algorithm>
#include <string>

namespace tkv {

std::vector<BinFrames> BinRows(FrameRange range, Binning binning) {
  const std::size_t frames = range.Count();
  // Must come first: a width of 0 would divide by zero below, and the loop over bins would never
  // advance.
  if (binning.Width == 0)
    throw SeriesError(SeriesErrorCode::BadRange, "in rows of 0: a row needs at least one frame");
  std::vector<BinFrames> rows;
  if (binning.Kind == BinKind::Bins) {
    // Rounded up for a short last bin: frames 1..10 in fours make 1..4, 5..8 and 9..10.
    rows.reserve((frames + binning.Width - 1) / binning.Width);
    for (std::size_t first = range.First; first <= range.Last; first += binning.Width)
      rows.push_back({first, std::min(range.Last, first + binning.Width - 1)});
    return rows;
  }
  if (binning.Width > frames)
    throw SeriesError(SeriesErrorCode::BadRange,
                      std::to_string(range.First) + ".." + std::to_string(range.Last) +
                          " are fewer than the " + std::to_string(binning.Width) +
                          " of a moving sum");
  rows.reserve(frames - binning.Width + 1);
  for (std::size_t first = range.First; first + binning.Width - 1 <= range.Last; ++first)
    rows.push_back({first, first + binning.Width - 1});
  return rows;
}

double FrameTiming::TimeOf(const BinFrames& bin) const {
  const auto first = static_cast<double>(bin.First), last = static_cast<double>(bin.Last);
  if (!IntervalSeconds) return (first + last) / 2;
  // Frames 1..4 at 0.5 s last from 0 to 2 s, so their middle is (0 + 4) / 2 * 0.5 = 1 s.
  return (first - 1 + last) / 2 * *IntervalSeconds;
}

}  // namespace tkv
