/*
 * Checks how a plane is made smaller for display without losing a single count, and how zoom
 * factors are stepped and fitted. A factor gives an output length through ZoomedLength,
 * CoveredSpan says which source pixels lie under each output pixel, and MaxDownsample takes the
 * largest count of those. The tests follow that order: the spans are first shown to cover the
 * whole source, and the later tests then use CoveredSpan to work out what MaxDownsample must give.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/CountPlane.h"
#include "core/ZoomSampling.h"
#include "core/ZoomSteps.h"

namespace tkv {
namespace {

// Every reduction a view can show: the steps below 1 and the fit of a view.
std::vector<double> Reductions() {
  std::vector<double> factors;
  for (double step : ZoomSteps)
    if (step < 1) factors.push_back(step);
  // The fit is the smaller of 359 / 640 = 0.561 and 279 / 480 = 0.581, so the width decides. It
  // lies between the steps 1/2 and 2/3 and gives spans of uneven length.
  factors.push_back(FitZoom(359, 279, PlaneWidth, PlaneHeight));
  return factors;
}

struct Lengths {
  int source, output;
};

class SpanTable : public ::testing::TestWithParam<Lengths> {};

// The spans run left to right, none empty, and together cover every source
// pixel: nothing can fall between two output pixels.
TEST_P(SpanTable, SpansCoverEverySourcePixel) {
  // Walks the output pixels in order and counts how often each source pixel is covered. Spans are
  // half-open, End being one past the last pixel.
  const auto [source, output] = GetParam();
  std::vector<int> covered(source, 0);
  int previousFirst = 0;
  for (int i = 0; i < output; ++i) {
    const SourceSpan span = CoveredSpan(i, source, output);
    ASSERT_LT(span.First, span.End) << i;
    // Starts may repeat but not go back. Neighbouring spans are allowed to share a source pixel,
    // which is why the final check asks for at least one cover and not exactly one.
    ASSERT_GE(span.First, previousFirst) << i;
    ASSERT_GE(span.First, 0);
    ASSERT_LE(span.End, source);
    previousFirst = span.First;
    for (int s = span.First; s < span.End; ++s) ++covered[s];
  }
  for (int s = 0; s < source; ++s) EXPECT_GE(covered[s], 1) << "source pixel " << s;
}

// The lengths come from real views and from small awkward ratios: 640 to 426, 320 and 213 are the
// steps 2/3, 1/2 and 1/3, while 359 and 269 come from the fitted view. Equal lengths and a single
// output pixel are the two extremes.
INSTANTIATE_TEST_SUITE_P(Cases, SpanTable,
                         ::testing::Values(Lengths{640, 640}, Lengths{640, 426}, Lengths{640, 359},
                                           Lengths{640, 320}, Lengths{640, 213}, Lengths{480, 269},
                                           Lengths{480, 160}, Lengths{7, 3}, Lengths{5, 1},
                                           Lengths{3, 2}));

// A single photon anywhere on the plane stays visible at every reduction: the
// output holds its count exactly where the output pixels cover it.
TEST(MaxDownsample, LonePhotonSurvivesEveryReduction) {
  // A fixed seed, so a failure can be repeated. The engine's numbers are set by the C++ standard
  // but those of the distribution are not, so another standard library may pick other places.
  std::mt19937 random(7);
  std::vector<std::pair<int, int>> places = {{1, 1}, {640, 1}, {1, 480},   {640, 480},
                                             {2, 2}, {3, 3},   {320, 240}, {639, 479}};
  for (int i = 0; i < 20; ++i)
    places.emplace_back(std::uniform_int_distribution<>(1, 640)(random),
                        std::uniform_int_distribution<>(1, 480)(random));
  std::vector<std::uint16_t> output;
  for (double factor : Reductions()) {
    const int width = ZoomedLength(PlaneWidth, factor), height = ZoomedLength(PlaneHeight, factor);
    for (const auto& [x, y] : places) {
      CountPlane plane;
      plane.Set(x, y, 1);
      MaxDownsample(plane.Data(), PlaneWidth, PlaneHeight, width, height, output);
      // Must hold before the loops index the output, hence ASSERT, which ends the test at once.
      ASSERT_EQ(output.size(), static_cast<std::size_t>(width) * height);
      int lit = 0;
      for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
          // Photons are placed by columns and rows from 1 but spans count from 0, so the photon at
          // x lies in the span that holds x - 1.
          const SourceSpan columns = CoveredSpan(c, PlaneWidth, width);
          const SourceSpan rows = CoveredSpan(r, PlaneHeight, height);
          const bool covers = columns.First <= x - 1 && x - 1 < columns.End &&
                              rows.First <= y - 1 && y - 1 < rows.End;
          // Checked both ways: a covered pixel must show 1, and an uncovered one 0, so light
          // spread to a neighbour fails as well as light lost.
          EXPECT_EQ(output[r * width + c], covers ? 1 : 0)
              << "factor " << factor << " photon " << x << "," << y << " at " << c << "," << r;
          lit += covers;
        }
      // More than one output pixel may be lit, because spans can share the photon's column or row.
      EXPECT_GE(lit, 1) << "factor " << factor << " photon " << x << "," << y;
    }
  }
}

// Each output count is the largest count of its block, not a sum or a pick.
TEST(MaxDownsample, TakesTheLargestCountOfEachBlock) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> count(0, 65535);
  // The sizes are source width and height, then output width and height: uneven blocks, exact 2 by
  // 2 blocks, an output as large as the source, and everything in one pixel.
  for (const auto [width, height, outWidth, outHeight] :
       {std::array{9, 7, 4, 3}, std::array{10, 10, 5, 5}, std::array{6, 5, 6, 5},
        std::array{13, 11, 1, 1}}) {
    std::vector<std::uint16_t> counts(width * height);
    for (auto& c : counts) c = static_cast<std::uint16_t>(count(random));
    std::vector<std::uint16_t> output;
    MaxDownsample(counts.data(), width, height, outWidth, outHeight, output);
    ASSERT_EQ(output.size(), static_cast<std::size_t>(outWidth * outHeight));
    for (int r = 0; r < outHeight; ++r)
      for (int c = 0; c < outWidth; ++c) {
        // The largest count is found again by a plain search over the block. Zero is a sound
        // start, as counts are unsigned and no block is empty.
        std::uint16_t largest = 0;
        const SourceSpan columns = CoveredSpan(c, width, outWidth);
        const SourceSpan rows = CoveredSpan(r, height, outHeight);
        for (int y = rows.First; y < rows.End; ++y)
          for (int x = columns.First; x < columns.End; ++x)
            largest = std::max(largest, counts[y * width + x]);
        EXPECT_EQ(output[r * outWidth + c], largest) << c << "," << r;
      }
    // A single output pixel covers the whole source, so here the expected value can be had without
    // CoveredSpan.
    if (outWidth == 1) {
      EXPECT_EQ(output[0], *std::max_element(counts.begin(), counts.end()));
    }
  }
}

TEST(ZoomSteps, StepsInAndOutFromAnyFactor) {
  const double fit = FitZoom(359, 279, PlaneWidth, PlaneHeight);
  EXPECT_DOUBLE_EQ(fit, 359.0 / 640);
  // From a factor between two steps, zooming goes to the nearest step on either side: 0.561 goes
  // up to 2/3 and down to 1/2.
  EXPECT_DOUBLE_EQ(NextZoomIn(fit), 2.0 / 3);
  EXPECT_DOUBLE_EQ(NextZoomOut(fit), 1.0 / 2);

  // Zooms in from the smallest factor until the factor no longer changes, which must visit each
  // step once and in order. The loop ends only because NextZoomIn gives the largest step back
  // unchanged.
  std::vector<double> walked = {MinZoom};
  while (NextZoomIn(walked.back()) != walked.back()) walked.push_back(NextZoomIn(walked.back()));
  EXPECT_EQ(walked, std::vector<double>(ZoomSteps.begin(), ZoomSteps.end()));
  EXPECT_EQ(NextZoomIn(MaxZoom), MaxZoom);
  EXPECT_EQ(NextZoomOut(MinZoom), MinZoom);
  EXPECT_EQ(NextZoomOut(1.0), 2.0 / 3);
  EXPECT_EQ(NextZoomIn(1.0), 2.0);
}

// Lengths are cut down and not rounded up: 640 / 3 = 213.33 gives 213.
TEST(ZoomSteps, ZoomedLengthIsWholePixelsThatFit) {
  EXPECT_EQ(ZoomedLength(640, 1.0), 640);
  EXPECT_EQ(ZoomedLength(480, 1.0 / 3), 160);
  EXPECT_EQ(ZoomedLength(640, 1.0 / 3), 213);
  EXPECT_EQ(ZoomedLength(640, 16.0), 10240);
  const double fit = FitZoom(359, 279, PlaneWidth, PlaneHeight);
  EXPECT_LE(ZoomedLength(640, fit), 359);
  EXPECT_LE(ZoomedLength(480, fit), 279);
  // Multiplying the fitted factor back must give all 359 pixels; a tiny error in the division must
  // not cost one.
  EXPECT_EQ(ZoomedLength(640, fit), 359);
  // A quarter of one pixel would be cut to 0, so the length is held at 1 or more and an image
  // never vanishes.
  EXPECT_EQ(ZoomedLength(1, 0.25), 1);
}

}  // namespace
}  // namespace tkv
