#pragma once

#include <cstdint>
#include <vector>

#include "core/CountPlane.h"

namespace tkv::tool {

// The counts as an uncompressed 16-bit greyscale TIFF, for other analysis
// tools. Throws std::runtime_error if the encoder fails.
std::vector<std::uint8_t> EncodeCountsTiff(const CountPlane& plane);

}  // namespace tkv::tool
