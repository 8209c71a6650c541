#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/CountPlane.h"
#include "core/RegionPixels.h"

namespace tkv {

// The number of pixels holding each count, from 0 up to the plane's largest
// count: element c is the number of pixels whose count is c. Never empty (an
// all-zero plane gives one element, 307,200).
std::vector<std::int64_t> CountHistogram(const CountPlane& plane);

// The same over the pixels the spans hold (a region's), from 0 up to their
// largest count; {0} when they hold none.
std::vector<std::int64_t> SpanHistogram(const CountPlane& plane, std::span<const PixelSpan> spans);

// The smallest count that a view at this shifter (1..16) shows at full
// intensity (CountToIntensity gives 255): the count from which its rendering
// stops getting brighter, to mark on a histogram. 2^shifter for shifters up
// to 7, 255 << (shifter - 8) from 8 on.
std::uint16_t SaturationCount(int shifter);

}  // namespace tkv
