#pragma once

#include <cstdint>
#include <vector>

#include "cli/Picture.h"
#include "core/CountPlane.h"

namespace tkv::tool {

// The picture as an 8-bit RGB PNG. Throws std::runtime_error if the encoder
// fails (it only can when memory runs out).
std::vector<std::uint8_t> EncodePicturePng(const Picture& picture);

// The counts themselves as a 16-bit greyscale PNG, for other analysis tools.
std::vector<std::uint8_t> EncodeCountsPng(const CountPlane& plane);

}  // namespace tkv::tool
