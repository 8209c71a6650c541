#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tkv::testing {

// A BMP file as a test reads it back.
struct DecodedBmp {
  std::string Problem;  // what makes the file no uncompressed 24-bit BMP; empty if none
  int Width = 0;
  int Height = 0;
  bool BottomUp = false;
  std::int32_t PixelsPerMetreX = 0;
  std::int32_t PixelsPerMetreY = 0;
  std::vector<std::uint8_t> Rows;  // from the top, 3 bytes a pixel (blue, green, red), unpadded
};

// Decodes an uncompressed 24-bit BMP, checking on the way every header field
// that a reader relies on: the signature, the file size, the pixel data's
// offset and size, one plane, 24 bits, no compression, and zero padding at
// the end of each row. Written apart from the program's encoder, from the
// format's published layout, so that the two can check each other.
DecodedBmp DecodeBmp24(const std::vector<std::uint8_t>& file);

}  // namespace tkv::testing
