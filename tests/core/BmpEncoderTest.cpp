#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/BmpEncoder.h"
#include "tests/support/BmpDecoder.h"

namespace tkv {
namespace {

using tkv::testing::DecodeBmp24;
using tkv::testing::DecodedBmp;

// A width x height picture of distinct bytes, its rows `stride` bytes apart
// (stride beyond the pixels leaves slack that must not reach the file).
struct Picture {
  int width, height;
  std::ptrdiff_t stride;
  std::vector<std::uint8_t> bytes;

  Picture(int w, int h, std::ptrdiff_t slack) : width(w), height(h), stride(3 * w + slack) {
    bytes.assign(static_cast<std::size_t>(stride) * h, 0xEE);
    for (int r = 0; r < h; ++r)
      for (int i = 0; i < 3 * w; ++i)
        bytes[r * stride + i] = static_cast<std::uint8_t>(1 + (r * 131 + i * 7) % 251);
  }
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < height; ++r)
      rows.insert(rows.end(), bytes.begin() + r * stride, bytes.begin() + r * stride + 3 * width);
    return rows;
  }
};

struct SizeCase {
  int width, height;
  int slack;
  std::size_t fileSize;  // 54 + rows padded to 4 bytes
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " slack " << c.slack;
}

class BmpSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BmpSizes, DecodesToThePictureWithPaddedRows) {
  const SizeCase& c = GetParam();
  const Picture picture(c.width, c.height, c.slack);
  const std::vector<std::uint8_t> file =
      EncodeBmp24(picture.bytes.data(), picture.stride, c.width, c.height);
  EXPECT_EQ(file.size(), c.fileSize);
  const DecodedBmp bmp = DecodeBmp24(file);
  ASSERT_EQ(bmp.Problem, "");
  EXPECT_EQ(bmp.Width, c.width);
  EXPECT_EQ(bmp.Height, c.height);
  EXPECT_TRUE(bmp.BottomUp);
  EXPECT_EQ(bmp.PixelsPerMetreX, 3780);
  EXPECT_EQ(bmp.PixelsPerMetreY, 3780);
  EXPECT_EQ(bmp.Rows, picture.Pixels());
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpSizes,
                         ::testing::Values(SizeCase{1, 1, 0, 54 + 4}, SizeCase{2, 3, 5, 54 + 8 * 3},
                                           SizeCase{3, 2, 0, 54 + 12 * 2},
                                           SizeCase{4, 1, 1, 54 + 12},
                                           SizeCase{5, 7, 3, 54 + 16 * 7},
                                           SizeCase{641, 2, 0, 54 + 1924 * 2},
                                           SizeCase{640, 480, 0, 921654}));

// The header of a view's picture, every byte as the format lays it out.
TEST(BmpEncoder, HeaderOfA640By480Picture) {
  const std::vector<std::uint8_t> pixels(640 * 480 * 3, 0);
  const std::vector<std::uint8_t> file = EncodeBmp24(pixels.data(), 640 * 3, 640, 480);
  const std::vector<std::uint8_t> header = {
      'B',  'M',  0x36, 0x10, 0x0E, 0x00,  // file size 921,654
      0,    0,    0,    0,                 // reserved
      54,   0,    0,    0,                 // pixel data offset
      40,   0,    0,    0,                 // BITMAPINFOHEADER
      0x80, 0x02, 0,    0,                 // width 640
      0xE0, 0x01, 0,    0,                 // height 480: bottom-up
      1,    0,    24,   0,                 // one plane, 24 bits
      0,    0,    0,    0,                 // no compression
      0x00, 0x10, 0x0E, 0x00,              // image size 921,600
      0xC4, 0x0E, 0,    0,                 // 3,780 pixels per metre (96 dpi) across
      0xC4, 0x0E, 0,    0,                 // and down
      0,    0,    0,    0,                 // colours used: all
      0,    0,    0,    0};                // important colours: all
  ASSERT_GE(file.size(), header.size());
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), header);
}

// Row 0 is the top of the picture, and so the last row of the file.
TEST(BmpEncoder, TopRowIsStoredLastAlsoFromABottomUpPicture) {
  std::vector<std::uint8_t> memory = {1, 2, 3, 0, 4, 5, 6, 0};  // two rows of one pixel, stride 4
  // Read from the end: the picture's row 0 is the second row in memory.
  const std::vector<std::uint8_t> file = EncodeBmp24(memory.data() + 4, -4, 1, 2);
  ASSERT_EQ(file.size(), 54u + 8);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.end()),
            (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(BmpEncoder, RefusesPicturesWithoutPixelsOrTooLarge) {
  const std::uint8_t pixel[3] = {};
  for (const auto& [width, height] : {std::pair{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {40000, 40000}})
    EXPECT_THROW(EncodeBmp24(pixel, 0, width, height), std::invalid_argument)
        << width << "x" << height;
}

}  // namespace
}  // namespace tkv
