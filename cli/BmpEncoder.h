#pragma once

#include <cstdint>
#include <vector>

#include "cli/Picture.h"

namespace tkv::tool {

// The picture as an uncompressed 24-bit BMP, byte for byte what the desktop
// program's save writes: a 54-byte header (BITMAPINFOHEADER, 96 dpi), then
// the rows from the bottom up, each pixel blue, green, red.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace tkv::tool
