#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arith/SeriesRun.h"
#include "core/CountPlane.h"
#include "core/FrameSeries.h"
#include "core/TkvCodec.h"

namespace tkv {

// The largest value of a 32-bit sum.
inline constexpr std::uint32_t MaxSum = 0xFFFFFFFF;

// The sum of frames first..last of a series.
struct Accumulation {
  std::vector<std::uint32_t> Sum;  // PlaneSize values, laid out as a plane's
  HeaderBlock Header{};            // the TKV header of the first frame added
  std::size_t FramesAdded = 0;
  std::vector<SeriesError> Skipped;  // bad frames left out, in order
  // Pixels whose sum reached 2^32 - 1 and stays there (possible only past
  // 65,537 frames): a sum is never wrapped, and never held back unsaid.
  std::int64_t SaturatedPixels = 0;
};

// Adds frames range.First..range.Last (a range within the series) into a
// 32-bit sum, reading each frame once, piece by piece: the memory used does
// not grow with the number of frames. Throws SeriesError: a bad frame (unless
// skipped), Stopped, and NoGoodFrame when every frame was bad.
Accumulation AccumulateFrames(const FrameSeries& series, FrameRange range,
                              const SeriesRunControl& control = {});

// The sum as counts of a TKV image: a value above 65,535 is stored as 65,535.
// Gives the number of pixels so held.
std::int64_t SumToCounts(const std::vector<std::uint32_t>& sum, CountPlane& plane);

}  // namespace tkv
