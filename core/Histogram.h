#pragma once

#include <cstdint>
#include <vector>

#include "core/CountPlane.h"

namespace tkv {

// The number of pixels holding each count, from 0 up to the plane's largest
// count: element c is the number of pixels whose count is c. Never empty (an
// all-zero plane gives one element, 307,200).
std::vector<std::int64_t> CountHistogram(const CountPlane& plane);

}  // namespace tkv
