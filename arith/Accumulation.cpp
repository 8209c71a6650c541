#include "arith/Accumulation.h"

#include <algorithm>

namespace tkv {

namespace {

// Adds a plane with every sum held at MaxSum rather than wrapped.
void AddSaturating(const CountPlane& plane, std::vector<std::uint32_t>& sum) {
  const std::uint16_t* counts = plane.Data();
  for (int i = 0; i < PlaneSize; ++i) {
    const std::uint64_t total = std::uint64_t{sum[i]} + counts[i];
    sum[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, MaxSum));
  }
}

}  // namespace

Accumulation AccumulateFrames(const FrameSeries& series, FrameRange range,
                              const SeriesRunControl& control) {
  range = range.Within(series.Size());
  Accumulation result;
  result.Sum.assign(PlaneSize, 0);
  // After n frames no sum exceeds 65,535 n, so the plain add cannot wrap
  // for the first 65,537 frames; beyond them each add is checked.
  constexpr std::size_t SafeFrames = MaxSum / 65535;
  CountPlane plane;
  ForEachFrame(range.First - 1, range.Last - 1, control, result.Skipped, [&](std::size_t index) {
    if (result.FramesAdded == 0) {
      series.Read(index, plane, &result.Header);  // the header comes with the first frame
      AddSaturating(plane, result.Sum);
    } else if (result.FramesAdded < SafeFrames) {
      series.AddTo(index, result.Sum.data());
    } else {
      series.Read(index, plane);
      AddSaturating(plane, result.Sum);
    }
    ++result.FramesAdded;
  });
  if (result.FramesAdded == 0) throw SeriesError(SeriesErrorCode::NoGoodFrame);
  if (result.FramesAdded > SafeFrames)
    result.SaturatedPixels = std::count(result.Sum.begin(), result.Sum.end(), MaxSum);
  return result;
}

std::int64_t SumToCounts(const std::vector<std::uint32_t>& sum, CountPlane& plane) {
  std::uint16_t* counts = plane.MutableData();
  std::int64_t held = 0;
  for (int i = 0; i < PlaneSize; ++i) {
    held += sum[i] > 65535;
    counts[i] = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum[i], 65535));
  }
  return held;
}

}  // namespace tkv
