#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tkv {

// The resolution every BMP records: 96 dots per inch, whatever the screen,
// so that the same picture always gives the same file.
inline constexpr std::int32_t BmpPixelsPerMetre = 3780;

// Encodes a picture of width x height 24-bit pixels as an uncompressed BMP
// file: a 54-byte header (BITMAPINFOHEADER, BmpPixelsPerMetre), then the rows
// from the bottom up, each pixel blue, green, red, each row padded with zeros
// to a multiple of 4 bytes. The picture's row r (0 at the top) starts at
// top + r * stride and holds width pixels of 3 bytes in that order.
// Throws std::invalid_argument when width or height is below 1 or the file
// would not fit the format's 32-bit sizes.
std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* top, std::ptrdiff_t stride, int width,
                                      int height);

}  // namespace tkv
