/*
 * Checks the start state of a workspace, the lookup of planes by view number, the titles of
 * images, and the counts, revisions and statistics of a plane. The revision number ties much of
 * this together: writing to a plane changes it and reading does not, so a title or a computation
 * can tell whether the counts are still those it knew. Views, columns and rows are numbered from
 * 1, while the raw data is indexed from 0. The statistics are computed in one pass and again pixel
 * by pixel, and both ways must agree.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/ImageTitle.h"
#include "core/ImageWorkspace.h"
#include "core/PlaneStats.h"

namespace tkv {
namespace {

// Stops at the first count that is not zero. It reads through Data(), which leaves the revision
// alone, so calling it does not disturb a test.
bool IsAllZero(const CountPlane& plane) {
  for (int i = 0; i < PlaneSize; ++i)
    if (plane.Data()[i] != 0) return false;
  return true;
}

TEST(Workspace, StartsEmptyWithDefaultViews) {
  auto ws = std::make_unique<ImageWorkspace>();
  EXPECT_TRUE(IsAllZero(ws->Plane1));
  EXPECT_TRUE(IsAllZero(ws->Plane2));
  EXPECT_TRUE(IsAllZero(ws->Plane3));
  EXPECT_TRUE(IsAllZero(ws->Plane4));
  EXPECT_EQ(ws->Header, HeaderBlock{});
  EXPECT_TRUE(ws->File1Name.empty() && ws->File2Name.empty() && ws->File3Name.empty());
  for (ViewId v = 1; v <= 3; ++v) {
    EXPECT_EQ(ws->SettingsOf(v).Background, Background::White);
    EXPECT_EQ(ws->SettingsOf(v).ColorMode, ColorMode::BW);
    EXPECT_EQ(ws->SettingsOf(v).Shifter, 8);
  }
  EXPECT_EQ(ws->SearchDistanceLimit, 200);
  EXPECT_TRUE(ws->ScrollSync);
  EXPECT_FALSE(ws->AbortRequested);
}

// Compares addresses, because all planes of a new workspace hold equal zeros and comparing
// contents could not tell one from another. The numbers 0 and 4 lie just outside the valid range
// of 1 to 3.
TEST(Workspace, PlaneOfNamesEachViewsPlane) {
  auto ws = std::make_unique<ImageWorkspace>();
  EXPECT_EQ(&PlaneOf(*ws, 1), &ws->Plane1);
  EXPECT_EQ(&PlaneOf(*ws, 2), &ws->Plane2);
  EXPECT_EQ(&PlaneOf(*ws, 3), &ws->Plane3);
  EXPECT_THROW(PlaneOf(*ws, 0), std::invalid_argument);
  EXPECT_THROW(PlaneOf(*ws, 4), std::invalid_argument);
}

// An image is named with its file while the plane is as the file holds it,
// and holds an image once anything was put into it.
TEST(Workspace, ImagesAreNamedAfterTheirFiles) {
  auto workspace = std::make_unique<ImageWorkspace>();
  CountPlane* plane = &workspace->Plane3;
  EXPECT_FALSE(HoldsImage(*workspace, 3));
  EXPECT_EQ(ImageTitle(3, ImageSource{}, *plane), "Image 3");
  // Writes the value that was already there. The counts stay all zero, so HoldsImage can answer
  // true only by noticing the write.
  plane->Set(1, 1, 0);
  EXPECT_TRUE(HoldsImage(*workspace, 3)) << "an image of zeros is an image";
  EXPECT_FALSE(HoldsImage(*workspace, 1));
  // Keeps the revision the plane has now. The title names the file only while the plane still has
  // this revision, whatever its counts are.
  const ImageSource source{"/data/run 7/frame.tkv", plane->Revision()};
  EXPECT_EQ(ImageTitle(1, source, *plane), "Image 1 \u2014 frame.tkv");
  EXPECT_EQ(ImageTitle(2, {"frame.tkv", plane->Revision()}, *plane), "Image 2 \u2014 frame.tkv");
  // The plane held only zeros before this too, yet the name is dropped: the changed revision
  // decides, not a comparison of counts.
  ClearPlane(*plane);
  EXPECT_EQ(ImageTitle(1, source, *plane), "Image 1") << "no longer the file's image";
}

// The index is (row - 1) * 640 + (column - 1). Column 1 of row 2 is thus at 640, and column 640 of
// row 480 at 479 * 640 + 639 = 307199, the last one.
TEST(CountPlane, AddressesColumnsThenRowsFromOne) {
  CountPlane plane;
  plane.Set(1, 1, 11);
  plane.Set(640, 1, 12);
  plane.Set(1, 2, 13);
  plane.Set(640, 480, 14);
  EXPECT_EQ(plane.Data()[0], 11);
  EXPECT_EQ(plane.Data()[639], 12);
  EXPECT_EQ(plane.Data()[640], 13);
  EXPECT_EQ(plane.Data()[PlaneSize - 1], 14);
  EXPECT_EQ(plane.At(640, 480), 14);
}

TEST(CountPlane, EveryMutableAccessChangesTheRevision) {
  CountPlane plane;
  auto before = plane.Revision();
  plane.Set(3, 3, 1);
  EXPECT_NE(plane.Revision(), before);
  before = plane.Revision();
  ClearPlane(plane);
  EXPECT_NE(plane.Revision(), before);
  // The two reads that follow must not count as changes, or looking at a plane would make others
  // take its counts for new.
  before = plane.Revision();
  (void)plane.At(3, 3);
  (void)plane.Data();
  EXPECT_EQ(plane.Revision(), before);
}

// A plane assigned from another with the same revision number must still
// read as changed, or a computation watching it would miss the new counts.
TEST(CountPlane, AssignmentChangesTheRevision) {
  CountPlane watched, other;
  watched.Set(1, 1, 1);
  other.Set(2, 2, 5);
  // The test means something only if both planes stand at the same revision, which one Set on each
  // brings about. If that ever stops being so, the test ends here and does not pass for nothing.
  ASSERT_EQ(watched.Revision(), other.Revision());
  const auto before = watched.Revision();
  watched = other;
  EXPECT_EQ(watched.At(2, 2), 5);
  EXPECT_NE(watched.Revision(), before);
}

TEST(CountPlane, ClearPlaneZeroesEveryCount) {
  CountPlane plane;
  for (int i = 0; i < PlaneSize; ++i) plane.MutableData()[i] = 65535;
  ClearPlane(plane);
  EXPECT_TRUE(IsAllZero(plane));
  // Count is the number of pixels that are not zero and Total the sum of all counts; a cleared
  // plane gives 0 for both.
  EXPECT_EQ(FormatPlaneStats(ComputePlaneStats(plane)).Count, "=0");
  EXPECT_EQ(FormatPlaneStats(ComputePlaneStats(plane)).Total, "=0");
}

// A plane filled with one value, then changed in at most one pixel, and the two texts expected.
// Single256 tells the texts apart: one pixel is lit, so the count is 1 while the total is 256.
struct StatsCase {
  const char* name;
  std::uint16_t fill;    // every count
  std::uint16_t single;  // then one count at [5, 7] (0: none)
  const char* countText;
  const char* totalText;
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const StatsCase& c, std::ostream* os) {
  *os << c.name;
}

class PlaneStatsTable : public ::testing::TestWithParam<StatsCase> {};

TEST_P(PlaneStatsTable, ComputesAndFormats) {
  const StatsCase& c = GetParam();
  CountPlane plane;
  std::fill_n(plane.MutableData(), PlaneSize, c.fill);
  if (c.single) plane.Set(5, 7, c.single);
  const PlaneStats stats = ComputePlaneStats(plane);
  const PlaneStatsText text = FormatPlaneStats(stats);
  EXPECT_EQ(text.Count, c.countText);
  EXPECT_EQ(text.Total, c.totalText);

  // Accumulating pixel by pixel gives the same statistics.
  PlaneStats accumulated;
  // Starts from a default PlaneStats, which therefore has to be the correct result for no pixels
  // at all.
  for (int i = 0; i < PlaneSize; ++i) AccumulateCount(accumulated, plane.Data()[i]);
  EXPECT_EQ(accumulated, stats);
}

// A full plane adds up to 307,200 * 65,535 = 20,132,352,000, well past 32 bits, so a total kept in
// 32 bits would fail here. GoogleTest needs the generated names to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlaneStatsTable,
                         ::testing::Values(StatsCase{"AllZero", 0, 0, "=0", "=0"},
                                           StatsCase{"SingleOne", 0, 1, "=1", "=1"},
                                           StatsCase{"Single256", 0, 256, "=1", "=256"},
                                           StatsCase{"AllOnes", 1, 0, "=307200", "=307200"},
                                           StatsCase{"AllFull", 65535, 0, "=307200",
                                                     "=20132352000"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
