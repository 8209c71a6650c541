#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "arith/OccupancyPyramid.h"
#include "arith/OffsetTable.h"
#include "core/CountPlane.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

// The answers by looking at every pixel. Coordinates 0-based.
OccupancyPyramid::Nearest NearestByHand(const CountPlane& plane, int x, int y, std::int32_t limit) {
  OccupancyPyramid::Nearest best{limit};
  for (int ty = 0; ty < PlaneHeight; ++ty) {
    for (int tx = 0; tx < PlaneWidth; ++tx) {
      if (plane.Data()[ty * PlaneWidth + tx] == 0) continue;
      const int dx = tx - x, dy = ty - y;
      const std::int32_t distance = dx * dx + dy * dy;
      if (distance > limit) continue;
      if (!best.found || distance < best.squaredDistance ||
          (distance == best.squaredDistance &&
           OffsetOrderKey(dx, dy) < OffsetOrderKey(best.dx, best.dy)))
        best = {distance, dx, dy, true};
    }
  }
  return best;
}

bool AnyWithin(const CountPlane& plane, int x, int y, int radius) {
  for (int ty = std::max(y - radius, 0); ty <= std::min(y + radius, PlaneHeight - 1); ++ty)
    for (int tx = std::max(x - radius, 0); tx <= std::min(x + radius, PlaneWidth - 1); ++tx)
      if ((tx - x) * (tx - x) + (ty - y) * (ty - y) <= radius * radius &&
          plane.Data()[ty * PlaneWidth + tx] != 0)
        return true;
  return false;
}

std::vector<std::int32_t> HalfWidths(int radius) {
  std::vector<std::int32_t> widths(radius + 1);
  for (int dy = 0; dy <= radius; ++dy) {
    int dx = 0;
    while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius) ++dx;
    widths[dy] = dx;
  }
  return widths;
}

struct PlaneCase {
  const char* name;
  int photons;  // scattered over the plane, before any are cleared
  bool block;   // plus a full block in a corner, a dense front of photons
};

class PyramidAgainstEveryPixel : public ::testing::TestWithParam<PlaneCase> {};

// Nearest photons, ties in table order, before and after pixels are cleared,
// from places in the middle, at the edges and in the corners.
TEST_P(PyramidAgainstEveryPixel, FindsTheNearestPhotonInTableOrder) {
  const PlaneCase& c = GetParam();
  std::mt19937_64 random(41);
  auto plane = std::make_unique<CountPlane>(testing::ScatteredPhotons(c.photons, random));
  if (c.block)
    for (int y = 1; y <= 60; ++y)
      for (int x = 1; x <= 60; ++x) plane->Set(x, y, 1);
  OccupancyPyramid pyramid;
  pyramid.Build(plane->Data());

  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 60; ++n) {
      const int x = n % 4 == 0 ? 0 : n % 4 == 1 ? PlaneWidth - 1 : random() % PlaneWidth;
      const int y = n % 5 == 0 ? PlaneHeight - 1 : random() % PlaneHeight;
      const std::int32_t limit = n % 3 == 0 ? 40000 : static_cast<std::int32_t>(random() % 3000);
      const int hintX = n % 2 ? static_cast<int>(random() % PlaneWidth) : -1;
      const int hintY = static_cast<int>(random() % PlaneHeight);
      const auto got = pyramid.NearestTo(x, y, limit, hintX, hintY);
      const auto expected = NearestByHand(*plane, x, y, limit);
      ASSERT_EQ(got.found, expected.found) << "(" << x << ", " << y << ") limit " << limit;
      if (!got.found) continue;
      ASSERT_EQ(got.squaredDistance, expected.squaredDistance);
      ASSERT_EQ(got.dx, expected.dx) << "(" << x << ", " << y << ") limit " << limit;
      ASSERT_EQ(got.dy, expected.dy);
    }
    // Empty a third of the occupied pixels, as takes do.
    for (int i = 0; i < PlaneSize; ++i) {
      if (plane->Data()[i] != 0 && random() % 3 == 0) {
        plane->MutableData()[i] = 0;
        pyramid.Clear(i);
      }
    }
  }
  EXPECT_EQ(pyramid.Empty(), NearestByHand(*plane, 0, 0, 1 << 30).found == false);
}

INSTANTIATE_TEST_SUITE_P(Cases, PyramidAgainstEveryPixel,
                         ::testing::Values(PlaneCase{"Empty", 0, false}, PlaneCase{"One", 1, false},
                                           PlaneCase{"Sparse", 300, false},
                                           PlaneCase{"Dense", 60000, false},
                                           PlaneCase{"CornerBlock", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stretch of a row whose disks hold no photon: every pixel of it has none
// within reach, and the pixel after it has one (or the row ends).
TEST(OccupancyPyramid, EmptyStretchesAreEmptyAndAsLongAsTheyGo) {
  std::mt19937_64 random(42);
  auto plane = std::make_unique<CountPlane>(testing::ScatteredPhotons(150, random));
  OccupancyPyramid pyramid;
  pyramid.Build(plane->Data());
  int stretches = 0;
  for (int radius : {3, 20, 60}) {
    const std::vector<std::int32_t> widths = HalfWidths(radius);
    for (int n = 0; n < 200 && stretches < 40 * (radius == 3 ? 1 : radius == 20 ? 2 : 3); ++n) {
      const int x = random() % PlaneWidth, y = random() % PlaneHeight;
      if (AnyWithin(*plane, x, y, radius)) continue;
      const int last = pyramid.EmptyAlongRow(x, y, widths.data(), radius);
      if (last < 0) continue;  // too many rows hold photons to look
      ++stretches;
      ASSERT_GE(last, x);
      for (int to = x; to <= last; to += 1 + (last - x) / 16) {
        ASSERT_FALSE(AnyWithin(*plane, to, y, radius)) << "(" << to << ", " << y << ")";
      }
      ASSERT_FALSE(AnyWithin(*plane, last, y, radius));
      if (last + 1 < PlaneWidth) {
        ASSERT_TRUE(AnyWithin(*plane, last + 1, y, radius));
      }
    }
  }
  EXPECT_GT(stretches, 20);
}

TEST(OccupancyPyramid, EmptyStretchIsNotWorthItAmongManyRowsOfPhotons) {
  auto plane = std::make_unique<CountPlane>();
  for (int y = 1; y <= PlaneHeight; ++y) plane->Set(1, y, 1);  // a photon in every row
  OccupancyPyramid pyramid;
  pyramid.Build(plane->Data());
  const std::vector<std::int32_t> widths = HalfWidths(200);
  EXPECT_EQ(pyramid.EmptyAlongRow(400, 240, widths.data(), 200), -1);
}

}  // namespace
}  // namespace tkv
