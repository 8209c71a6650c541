#include "cli/BmpEncoder.h"

#include <cstring>

namespace tkv::tool {

namespace {

constexpr std::uint32_t HeaderBytes = 14 + 40;
// 96 dots per inch, what Qt records for a picture made on a standard screen.
constexpr std::uint32_t PixelsPerMetre = 3780;

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  // 640 * 3 bytes is a multiple of 4, so the rows need no padding.
  static_assert(PictureRowBytes % 4 == 0);
  const std::uint32_t imageBytes = PictureRowBytes * PlaneHeight;

  std::vector<std::uint8_t> bmp;
  bmp.reserve(HeaderBytes + imageBytes);
  bmp.push_back('B');
  bmp.push_back('M');
  PutLittleEndian(bmp, HeaderBytes + imageBytes, 4);
  PutLittleEndian(bmp, 0, 4);  // reserved
  PutLittleEndian(bmp, HeaderBytes, 4);
  PutLittleEndian(bmp, 40, 4);  // BITMAPINFOHEADER
  PutLittleEndian(bmp, PlaneWidth, 4);
  PutLittleEndian(bmp, PlaneHeight, 4);  // positive: bottom-up rows
  PutLittleEndian(bmp, 1, 2);            // planes
  PutLittleEndian(bmp, 24, 2);           // bits per pixel
  PutLittleEndian(bmp, 0, 4);            // no compression
  PutLittleEndian(bmp, imageBytes, 4);
  PutLittleEndian(bmp, PixelsPerMetre, 4);
  PutLittleEndian(bmp, PixelsPerMetre, 4);
  PutLittleEndian(bmp, 0, 4);  // colours used
  PutLittleEndian(bmp, 0, 4);  // important colours

  bmp.resize(HeaderBytes + imageBytes);
  for (int r = 0; r < PlaneHeight; ++r)
    std::memcpy(
        bmp.data() + HeaderBytes + static_cast<std::size_t>(PlaneHeight - 1 - r) * PictureRowBytes,
        picture.Bytes.data() + static_cast<std::size_t>(r) * PictureRowBytes, PictureRowBytes);
  return bmp;
}

}  // namespace tkv::tool
