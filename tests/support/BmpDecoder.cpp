/*
 * Decodes an uncompressed 24-bit BMP strictly, so that tests can check a written file in full. The
 * header fields are checked in turn and the first mismatch is returned as Problem; then the rows
 * are copied top row first, without their padding and with the bytes of each pixel in stored
 * order.
 */
#include "tests/support/BmpDecoder.h"

#include <cstdlib>
#include <utility>

namespace tkv::testing {

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The lowest byte comes first. The top byte is widened before the shift, since 128 or more
  // shifted by 24 would not fit in an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

DecodedBmp Failed(std::string problem) {
  DecodedBmp bmp;
  bmp.Problem = std::move(problem);
  return bmp;
}

}  // namespace

DecodedBmp DecodeBmp24(const std::vector<std::uint8_t>& file) {
  // U32 and U16 do not check their range; this length covers the header fields read below.
  if (file.size() < 54) return Failed("shorter than the 54-byte header");
  if (file[0] != 'B' || file[1] != 'M') return Failed("no \"BM\" signature");
  if (U32(file, 2) != file.size()) return Failed("file size field differs from the size");
  const std::uint32_t dataOffset = U32(file, 10);
  const std::uint32_t infoSize = U32(file, 14);
  if (infoSize < 40 || 14 + infoSize > dataOffset) return Failed("bad info header size");
  const auto width = static_cast<std::int32_t>(U32(file, 18));
  const auto storedHeight = static_cast<std::int32_t>(U32(file, 22));
  if (width < 1 || storedHeight == 0) return Failed("no pixels");
  if (U16(file, 26) != 1) return Failed("planes is not 1");
  if (U16(file, 28) != 24) return Failed("not 24 bits per pixel");
  if (U32(file, 30) != 0) return Failed("compressed");

  DecodedBmp bmp;
  bmp.Width = width;
  // The sign of the stored height only gives the row order: positive means the bottom row comes
  // first.
  bmp.Height = std::abs(storedHeight);
  bmp.BottomUp = storedHeight > 0;
  bmp.PixelsPerMetreX = static_cast<std::int32_t>(U32(file, 38));
  bmp.PixelsPerMetreY = static_cast<std::int32_t>(U32(file, 42));
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
  // Rows are padded to a multiple of 4 bytes: a width of 5 has 15 pixel bytes and a stride of 16.
  const std::size_t stride = (pixelBytes + 3) / 4 * 4;
  const std::size_t imageBytes = stride * bmp.Height;
  if (file.size() != dataOffset + imageBytes) return Failed("pixel data size is not the rows'");
  const std::uint32_t imageSize = U32(file, 34);
  // An uncompressed image may leave this field 0.
  if (imageSize != 0 && imageSize != imageBytes) return Failed("image size field is wrong");

  bmp.Rows.reserve(pixelBytes * bmp.Height);
  for (int r = 0; r < bmp.Height; ++r) {
    // With 3 bottom-up rows, the top row r = 0 is stored as row 2.
    const int stored = bmp.BottomUp ? bmp.Height - 1 - r : r;
    const std::uint8_t* begin = file.data() + dataOffset + stride * stored;
    bmp.Rows.insert(bmp.Rows.end(), begin, begin + pixelBytes);
    for (std::size_t pad = pixelBytes; pad < stride; ++pad)
      if (begin[pad] != 0) return Failed("row padding is not zero");
  }
  return bmp;
}

}  // namespace tkv::testing
