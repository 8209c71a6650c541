#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Rendering.h"

namespace tkv {
namespace {

struct IntensityCase {
  std::uint16_t count;
  int shifter;
  std::uint8_t intensity;
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const IntensityCase& c, std::ostream* os) {
  *os << "count " << c.count << ", shifter " << c.shifter << " -> " << int{c.intensity};
}

class IntensityTable : public ::testing::TestWithParam<IntensityCase> {};

TEST_P(IntensityTable, ScalesByShifter) {
  const IntensityCase& c = GetParam();
  EXPECT_EQ(CountToIntensity(c.count, c.shifter), c.intensity)
      << "count " << c.count << " shifter " << c.shifter;
}

INSTANTIATE_TEST_SUITE_P(Cases, IntensityTable,
                         ::testing::Values(IntensityCase{0, 1, 0}, IntensityCase{0, 8, 0},
                                           IntensityCase{0, 16, 0}, IntensityCase{1, 1, 128},
                                           IntensityCase{2, 1, 255}, IntensityCase{65535, 1, 255},
                                           IntensityCase{1, 4, 16}, IntensityCase{15, 4, 240},
                                           IntensityCase{16, 4, 255}, IntensityCase{127, 7, 254},
                                           IntensityCase{128, 7, 255}, IntensityCase{255, 8, 255},
                                           IntensityCase{256, 8, 255}, IntensityCase{1, 9, 0},
                                           IntensityCase{2, 9, 1}, IntensityCase{511, 9, 255},
                                           IntensityCase{15, 12, 0}, IntensityCase{16, 12, 1},
                                           IntensityCase{4095, 12, 255}, IntensityCase{255, 16, 0},
                                           IntensityCase{256, 16, 1},
                                           IntensityCase{65535, 16, 255}));

struct PixelCase {
  std::uint8_t intensity;
  Pixel bwWhite, blueWhite, bwBlack, blueBlack;
};

class PixelTable : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelTable, ColoursByModeAndBackground) {
  const PixelCase& c = GetParam();
  EXPECT_EQ(IntensityToPixel(c.intensity, ColorMode::BW, Background::White), c.bwWhite);
  EXPECT_EQ(IntensityToPixel(c.intensity, ColorMode::Blue, Background::White), c.blueWhite);
  EXPECT_EQ(IntensityToPixel(c.intensity, ColorMode::BW, Background::Black), c.bwBlack);
  EXPECT_EQ(IntensityToPixel(c.intensity, ColorMode::Blue, Background::Black), c.blueBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelTable,
    ::testing::Values(PixelCase{0, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
                      PixelCase{1, {1, 1, 1}, {1, 0, 0}, {1, 1, 1}, {1, 0, 0}},
                      PixelCase{128, {128, 128, 128}, {128, 0, 0}, {128, 128, 128}, {128, 0, 0}},
                      PixelCase{255, {255, 255, 255}, {255, 0, 0}, {255, 255, 255}, {255, 0, 0}}));

// A picture buffer with a little slack around each row, to catch writes past it.
struct Picture {
  static constexpr int Stride = PlaneWidth * 3 + 8;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(Stride * PlaneHeight, 0x5A);
  PictureRows Rows() { return {bytes.data(), Stride}; }
  Pixel At(int c, int r) const {
    const std::uint8_t* p = bytes.data() + r * Stride + 3 * c;
    return {p[0], p[1], p[2]};
  }
};

TEST(RenderPlane, EveryPixelFollowsThePixelRule) {
  auto plane = std::make_unique<CountPlane>();
  for (int i = 0; i < PlaneSize; ++i) plane->MutableData()[i] = static_cast<std::uint16_t>(i * 37);
  for (int shifter : {1, 4, 8, 9, 16}) {
    for (auto mode : {ColorMode::BW, ColorMode::Blue}) {
      for (auto background : {Background::White, Background::Black}) {
        Picture picture;
        RenderPlane(*plane, {background, mode, shifter}, picture.Rows());
        for (int r = 0; r < PlaneHeight; ++r) {
          for (int c = 0; c < PlaneWidth; ++c) {
            const Pixel want = IntensityToPixel(CountToIntensity(plane->At(c + 1, r + 1), shifter),
                                                mode, background);
            ASSERT_EQ(picture.At(c, r), want) << c << "," << r << " shifter " << shifter;
          }
          for (int slack = PlaneWidth * 3; slack < Picture::Stride; ++slack)
            ASSERT_EQ(picture.bytes[r * Picture::Stride + slack], 0x5A);
        }
      }
    }
  }
}

TEST(RenderPlane, CornersLandWhereTheyShould) {
  auto plane = std::make_unique<CountPlane>();
  plane->Set(1, 1, 255);
  plane->Set(640, 1, 128);
  plane->Set(1, 480, 1);
  Picture picture;
  RenderPlane(*plane, {Background::Black, ColorMode::BW, 8}, picture.Rows());
  EXPECT_EQ(picture.At(0, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(picture.At(639, 0), (Pixel{128, 128, 128}));
  EXPECT_EQ(picture.At(0, 479), (Pixel{1, 1, 1}));
  EXPECT_EQ(picture.At(639, 479), (Pixel{0, 0, 0}));
}

TEST(RenderPlane, BottomUpRowsWithNegativeStride) {
  auto plane = std::make_unique<CountPlane>();
  plane->Set(1, 1, 200);
  std::vector<std::uint8_t> bytes(PlaneWidth * 3 * PlaneHeight);
  const std::ptrdiff_t stride = PlaneWidth * 3;
  RenderPlane(*plane, {Background::Black, ColorMode::Blue, 8},
              {bytes.data() + (PlaneHeight - 1) * stride, -stride});
  // Row 0 of the picture is the last row in memory.
  EXPECT_EQ(bytes[(PlaneHeight - 1) * stride], 200);
  EXPECT_EQ(bytes[(PlaneHeight - 1) * stride + 1], 0);
  EXPECT_EQ(bytes[0], 0);
}

TEST(RenderPlane, RenderingAgainGivesTheSameBytes) {
  auto plane = std::make_unique<CountPlane>();
  for (int i = 0; i < PlaneSize; i += 13) plane->MutableData()[i] = static_cast<std::uint16_t>(i);
  Picture first, second;
  RenderPlane(*plane, {Background::White, ColorMode::Blue, 3}, first.Rows());
  RenderPlane(*plane, {Background::Black, ColorMode::BW, 12}, second.Rows());
  RenderPlane(*plane, {Background::White, ColorMode::Blue, 3}, second.Rows());
  EXPECT_EQ(first.bytes, second.bytes);
}

}  // namespace
}  // namespace tkv
