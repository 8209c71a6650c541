/*
 * Checks how 16-bit counts turn into picture bytes. Parameterized tables first pin the two steps
 * separately, count and shifter to intensity, then intensity to a pixel for a colour mode and
 * background. One shared table, kRendered, then holds the combined results, and the plane and
 * small-grid tests walk it against kColumns, reading pixels back from a Picture. The remaining
 * tests cover a custom display rule, refused shifters, corner placement, a negative stride and
 * rendering twice into one buffer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/Rendering.h"

namespace tkv {
namespace {

// One worked input and result. The table's values all fit count * 256 / 2^shifter, rounded down
// and capped at 255: count 15 with shifter 4 gives 3840 / 16 = 240, count 16 gives 256 and is
// capped to 255, and count 1 with shifter 9 gives 0.5, which becomes 0.
struct IntensityCase {
  std::uint16_t count;
  int shifter;
  // PrintTo widens this to int before streaming, because an 8-bit unsigned value would otherwise
  // print as a character.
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

// The rows sit on both sides of the edges: the largest count below the cap and the first one that
// reaches it (127 and 128 for shifter 7), and the largest count that still gives 0 next to the
// first that gives 1 (15 and 16 for shifter 12). Keep such pairs together when adding a shifter.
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
  // Expected pixels, bytes in blue, green, red order. The background matters only for intensity 0.
  // From 1 up the White and Black columns agree, so a faint intensity of 1 on white is nearly
  // black, {1, 1, 1}.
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

// The worked examples of the rule, count and shifter to the pixel bytes (blue,
// green, red) under each pair of settings: the intensity examples coloured as
// the pixel examples colour them.
struct RenderedCase {
  std::uint16_t count;
  int shifter;
  Pixel bwWhite, blueWhite, bwBlack, blueBlack;
};

// kWhite serves both as the white background and as full grey, since Grey(255) has the same bytes.
constexpr Pixel kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Pixel Grey(std::uint8_t i) {
  return {i, i, i};
}
constexpr Pixel Blue(std::uint8_t i) {
  return {i, 0, 0};
}

// Each row joins the two steps: count 1 with shifter 4 scales to 16, so BW expects {16, 16, 16}
// and Blue expects {16, 0, 0} on either background. In a row such as {2, 1}, kWhite under bwBlack
// is the capped intensity 255 and not background.
const RenderedCase kRendered[] = {
    {0, 1, kWhite, kWhite, kBlack, kBlack},
    {0, 8, kWhite, kWhite, kBlack, kBlack},
    {0, 16, kWhite, kWhite, kBlack, kBlack},
    {1, 1, Grey(128), Blue(128), Grey(128), Blue(128)},
    {2, 1, kWhite, Blue(255), kWhite, Blue(255)},
    {65535, 1, kWhite, Blue(255), kWhite, Blue(255)},
    {1, 4, Grey(16), Blue(16), Grey(16), Blue(16)},
    {15, 4, Grey(240), Blue(240), Grey(240), Blue(240)},
    {16, 4, kWhite, Blue(255), kWhite, Blue(255)},
    {127, 7, Grey(254), Blue(254), Grey(254), Blue(254)},
    {128, 7, kWhite, Blue(255), kWhite, Blue(255)},
    {255, 8, kWhite, Blue(255), kWhite, Blue(255)},
    {256, 8, kWhite, Blue(255), kWhite, Blue(255)},
    {1, 9, kWhite, kWhite, kBlack, kBlack},  // a count that scales to 0 is background
    {2, 9, Grey(1), Blue(1), Grey(1), Blue(1)},
    {511, 9, kWhite, Blue(255), kWhite, Blue(255)},
    {15, 12, kWhite, kWhite, kBlack, kBlack},
    {16, 12, Grey(1), Blue(1), Grey(1), Blue(1)},
    {4095, 12, kWhite, Blue(255), kWhite, Blue(255)},
    {255, 16, kWhite, kWhite, kBlack, kBlack},
    {256, 16, Grey(1), Blue(1), Grey(1), Blue(1)},
    {65535, 16, kWhite, Blue(255), kWhite, Blue(255)},
};

struct SettingsColumn {
  Background background;
  ColorMode mode;
  // A pointer to member picks which expected pixel of a row belongs to these settings, so a test
  // reads it as c.*column.expected and needs no switch over the four combinations.
  Pixel RenderedCase::*expected;
};
const SettingsColumn kColumns[] = {
    {Background::White, ColorMode::BW, &RenderedCase::bwWhite},
    {Background::White, ColorMode::Blue, &RenderedCase::blueWhite},
    {Background::Black, ColorMode::BW, &RenderedCase::bwBlack},
    {Background::Black, ColorMode::Blue, &RenderedCase::blueBlack},
};

// A picture buffer of width x height with a little slack after each row, to
// catch writes past it.
struct Picture {
  // Fill value for the whole buffer before rendering. Slack bytes that no longer hold it have been
  // overwritten.
  static constexpr std::uint8_t Untouched = 0x5A;
  int width, height;
  // Bytes from one row start to the next: 3 per pixel plus 8 of slack, so a width of 7 gives 29.
  // It must stay declared before bytes, because members are initialized in declaration order and
  // the size of bytes is computed from it.
  std::ptrdiff_t stride;
  std::vector<std::uint8_t> bytes;

  Picture(int w = PlaneWidth, int h = PlaneHeight)
      : width(w), height(h), stride(3 * w + 8), bytes(stride * h, Untouched) {}
  // The result points into bytes, so it is usable only while this Picture lives and the vector is
  // not resized.
  PictureRows Rows() { return {bytes.data(), stride}; }
  // Column and row are zero-based here, unlike the coordinates given to CountPlane::Set in the
  // tests below.
  Pixel At(int c, int r) const {
    const std::uint8_t* p = bytes.data() + r * stride + 3 * c;
    return {p[0], p[1], p[2]};
  }
  // The last row has slack too, so a write just past the end of the picture is caught without
  // leaving the vector.
  bool SlackUntouched() const {
    for (int r = 0; r < height; ++r)
      for (std::ptrdiff_t i = 3 * width; i < stride; ++i)
        if (bytes[r * stride + i] != Untouched) return false;
    return true;
  }
};

// Every pixel of the plane and every pair of settings: the plane holds the
// worked counts of one shifter over and over, so that each lands in many
// places (row starts and ends included), and each pixel must show its
// count's worked colour.
TEST(RenderPlane, EveryPixelShowsTheWorkedColourOfItsCount) {
  // Each shifter listed here needs at least one row in kRendered. Otherwise rows stays empty and
  // the index i % rows.size() divides by zero.
  for (int shifter : {1, 4, 7, 8, 9, 12, 16}) {
    std::vector<const RenderedCase*> rows;
    for (const RenderedCase& c : kRendered)
      if (c.shifter == shifter) rows.push_back(&c);
    auto plane = std::make_unique<CountPlane>();
    for (int i = 0; i < PlaneSize; ++i) plane->MutableData()[i] = rows[i % rows.size()]->count;
    for (const SettingsColumn& column : kColumns) {
      Picture picture;
      RenderPlane(*plane, {column.background, column.mode, shifter}, picture.Rows());
      for (int i = 0; i < PlaneSize; ++i) {
        const RenderedCase& c = *rows[i % rows.size()];
        // ASSERT stops the test at the first wrong pixel, which avoids a failure message for each
        // of the plane's pixels.
        ASSERT_EQ(picture.At(i % PlaneWidth, i / PlaneWidth), c.*column.expected)
            << "count " << c.count << " shifter " << shifter << " at pixel " << i;
      }
      EXPECT_TRUE(picture.SlackUntouched()) << "shifter " << shifter;
    }
  }
}

// The loop the reduced views use: any grid size, the same colours.
TEST(RenderCounts, SmallGridsShowTheWorkedColours) {
  // The first element names std::pair so that the list's type can be deduced; the plain braces
  // after it convert to that type.
  for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {161, 2}}) {
    for (const RenderedCase& c : kRendered) {
      std::vector<std::uint16_t> counts(static_cast<std::size_t>(width) * height, c.count);
      for (const SettingsColumn& column : kColumns) {
        Picture picture(width, height);
        RenderCounts(counts.data(), width, height,
                     ShifterRule({column.background, column.mode, c.shifter}), picture.Rows());
        for (int r = 0; r < height; ++r)
          for (int col = 0; col < width; ++col)
            ASSERT_EQ(picture.At(col, r), c.*column.expected)
                << width << "x" << height << " count " << c.count << " shifter " << c.shifter;
        EXPECT_TRUE(picture.SlackUntouched());
      }
    }
  }
}

// Another rule plugs into the same loop: its own levels and colours.
TEST(RenderCounts, AnyDisplayRuleRendersThroughTheSameLoop) {
  auto levels = std::make_shared<DisplayRule::LevelTable>();
  // The table has an entry for each 16-bit count. The counter is an int because a 16-bit one would
  // wrap to 0 before reaching 65536. Dividing by 257 maps 65535 to exactly 255.
  for (int c = 0; c < 65536; ++c) (*levels)[c] = static_cast<std::uint8_t>(c / 257);
  DisplayRule::Palette palette;
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
  const DisplayRule rule(levels, palette);

  // Counts run row by row, so index 3 is the start of the second row. 256 and 257 straddle a level
  // edge (0 and 1), and 1000 / 257 rounds down to 3, which the palette turns into {3, 252, 7}.
  const std::vector<std::uint16_t> counts = {0, 256, 257, 65535, 514, 1000};
  Picture picture(3, 2);
  RenderCounts(counts.data(), 3, 2, rule, picture.Rows());
  EXPECT_EQ(picture.At(0, 0), (Pixel{0, 255, 7}));
  EXPECT_EQ(picture.At(1, 0), (Pixel{0, 255, 7}));
  EXPECT_EQ(picture.At(2, 0), (Pixel{1, 254, 7}));
  EXPECT_EQ(picture.At(0, 1), (Pixel{255, 0, 7}));
  EXPECT_EQ(picture.At(1, 1), (Pixel{2, 253, 7}));
  EXPECT_EQ(picture.At(2, 1), (Pixel{3, 252, 7}));
  EXPECT_TRUE(picture.SlackUntouched());
}

TEST(ShifterRule, RefusesAShifterOutOfRange) {
  // Just below and just above the range 1 to 16 that the other tests render with, plus a negative
  // value.
  for (int shifter : {0, 17, -1}) {
    ViewSettings settings;
    settings.Shifter = shifter;
    EXPECT_THROW(ShifterRule(settings), std::invalid_argument) << shifter;
  }
}

TEST(RenderPlane, CornersLandWhereTheyShould) {
  auto plane = std::make_unique<CountPlane>();
  // Set takes column then row, counted from 1, so (640, 1) is read back as At(639, 0). With
  // shifter 8 these counts equal their intensities, and the three differ so that swapped corners
  // would show.
  plane->Set(1, 1, 255);
  plane->Set(640, 1, 128);
  plane->Set(1, 480, 1);
  Picture picture;
  RenderPlane(*plane, {Background::Black, ColorMode::BW, 8}, picture.Rows());
  EXPECT_EQ(picture.At(0, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(picture.At(639, 0), (Pixel{128, 128, 128}));
  EXPECT_EQ(picture.At(0, 479), (Pixel{1, 1, 1}));
  // This corner is never set, so the check relies on a new plane holding zero counts.
  EXPECT_EQ(picture.At(639, 479), (Pixel{0, 0, 0}));
}

TEST(RenderPlane, BottomUpRowsWithNegativeStride) {
  auto plane = std::make_unique<CountPlane>();
  plane->Set(1, 1, 200);
  std::vector<std::uint8_t> bytes(PlaneWidth * 3 * PlaneHeight);
  const std::ptrdiff_t stride = PlaneWidth * 3;
  // The data pointer addresses the start of the last row in memory and each step moves back one
  // row, so all rows stay inside the buffer.
  RenderPlane(*plane, {Background::Black, ColorMode::Blue, 8},
              {bytes.data() + (PlaneHeight - 1) * stride, -stride});
  // Row 0 of the picture is the last row in memory.
  EXPECT_EQ(bytes[(PlaneHeight - 1) * stride], 200);
  EXPECT_EQ(bytes[(PlaneHeight - 1) * stride + 1], 0);
  // The start of memory belongs to the picture's bottom row, where the count is 0 and the
  // background black.
  EXPECT_EQ(bytes[0], 0);
}

TEST(RenderPlane, RenderingAgainGivesTheSameBytes) {
  auto plane = std::make_unique<CountPlane>();
  // Indexes past 65535 wrap in the cast, for instance 65546 becomes 10, so small and large counts
  // are spread over the whole plane.
  for (int i = 0; i < PlaneSize; i += 13) plane->MutableData()[i] = static_cast<std::uint16_t>(i);
  Picture first, second;
  RenderPlane(*plane, {Background::White, ColorMode::Blue, 3}, first.Rows());
  // Fills the second buffer with other colours first, so the comparison fails if the next render
  // leaves an old pixel in place or depends on the earlier settings. The slack bytes are compared
  // as well.
  RenderPlane(*plane, {Background::Black, ColorMode::BW, 12}, second.Rows());
  RenderPlane(*plane, {Background::White, ColorMode::Blue, 3}, second.Rows());
  EXPECT_EQ(first.bytes, second.bytes);
}

}  // namespace
}  // namespace tkv
