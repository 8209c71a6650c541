/*
 * Builds a whole BMP file in one buffer. The sizes are worked out and checked first, then a cursor
 * writes the header fields in file order, and last the rows are copied in at offsets of their own.
 */
#include "core/BmpEncoder.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tkv {

namespace {

constexpr std::uint32_t FileHeaderBytes = 14;
constexpr std::uint32_t InfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t HeaderBytes = FileHeaderBytes + InfoHeaderBytes;

// Moves the caller's cursor past the bytes it writes, so the order of the calls is the layout of
// the header. The value 3780 (0x0EC4) in 4 bytes goes out as C4 0E 00 00.
void PutLittleEndian(std::uint8_t*& at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) *at++ = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* top, std::ptrdiff_t stride, int width,
                                      int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("BMP: picture without pixels");
  const std::uint64_t pixelBytes = std::uint64_t{3} * static_cast<std::uint64_t>(width);
  // Rounds up to a multiple of 4: a width of 5 has 15 pixel bytes and 16 row bytes, a width of 4
  // has 12 of both.
  const std::uint64_t rowBytes = (pixelBytes + 3) / 4 * 4;
  const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(height);
  // Two positive ints and the factor 3 multiply to less than 2^64, so this test sees the true size
  // and not a wrapped one.
  if (HeaderBytes + imageBytes > std::numeric_limits<std::uint32_t>::max() ||
      static_cast<std::uint64_t>(width) > std::numeric_limits<std::int32_t>::max() ||
      static_cast<std::uint64_t>(height) > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument("BMP: picture too large");

  std::vector<std::uint8_t> bmp(HeaderBytes + imageBytes, 0);  // zeros: the row padding
  std::uint8_t* at = bmp.data();
  *at++ = 'B';
  *at++ = 'M';
  PutLittleEndian(at, static_cast<std::uint32_t>(bmp.size()), 4);
  PutLittleEndian(at, 0, 4);  // reserved
  PutLittleEndian(at, HeaderBytes, 4);
  PutLittleEndian(at, InfoHeaderBytes, 4);
  PutLittleEndian(at, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(at, static_cast<std::uint32_t>(height), 4);  // positive: bottom-up rows
  PutLittleEndian(at, 1, 2);                                   // planes
  PutLittleEndian(at, 24, 2);                                  // bits per pixel
  PutLittleEndian(at, 0, 4);                                   // no compression
  PutLittleEndian(at, static_cast<std::uint32_t>(imageBytes), 4);
  PutLittleEndian(at, BmpPixelsPerMetre, 4);
  PutLittleEndian(at, BmpPixelsPerMetre, 4);
  PutLittleEndian(at, 0, 4);  // colours used
  PutLittleEndian(at, 0, 4);  // important colours

  // Only pixelBytes are copied, so the padding keeps its zeros and the source is not read beyond
  // its pixels. The offset r * stride is signed, so a negative stride works too.
  for (int r = 0; r < height; ++r)
    std::memcpy(bmp.data() + HeaderBytes + static_cast<std::size_t>(height - 1 - r) * rowBytes,
                top + r * stride, pixelBytes);
  return bmp;
}

}  // namespace tkv
