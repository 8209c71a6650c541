// One pass over a series measuring every region: against a plain loop of the
// core's single-image measure on each frame, for bins, a partial last bin and
// moving sums, with a background and with bad frames skipped.

#include <gtest/gtest.h>

#include <memory>

#include "arith/ChangePoint.h"
#include "arith/SeriesPass.h"
#include "core/LightCurveTable.h"
#include "tests/series/MemoryFrames.h"

namespace tkv {
namespace {

using testing::MemoryFrames;

// Mixes the three shapes, a rotated box and two background regions, so that the background is made
// of more than one region. None of them is an exclusion, which the comparison by position below
// relies on.
std::vector<Region> SomeRegions() {
  return {
      Region(CircleShape{{100, 100}, 12.5}, "spot"),
      Region(BoxShape{{320.5, 240.5}, 40, 30, 25}, "turned box"),
      Region(PolygonShape{{{10, 10}, {60, 15}, {35, 50}}}),
      Region(BoxShape{{500, 400}, 80, 60, 0}, "sky", true),
      Region(CircleShape{{600, 50}, 20}, "sky 2", true),
  };
}

struct PassCase {
  FrameRange Range;
  Binning Bins;
  std::vector<std::size_t> Bad;  // frames from 0 that read as short, skipped
};

TEST(MeasureSeries, EqualsTheSingleImageMeasureOfEveryFrameSummedPerRow) {
  const std::vector<CountPlane> planes = testing::RandomFrames(11, 0.7, 21);
  const RegionSet regions(SomeRegions());
  // Range {2, 10} in fours leaves a last bin of frame 10 alone. Bad indices 4 and 5 are frames 5
  // and 6, so the bin 4..6 keeps only one read frame; bad index 0 takes a frame from the first
  // moving window.
  const PassCase cases[] = {
      {{1, 0}, {BinKind::Bins, 1}, {}},       {{1, 0}, {BinKind::Bins, 3}, {}},
      {{2, 10}, {BinKind::Bins, 4}, {}},      {{1, 0}, {BinKind::Moving, 4}, {}},
      {{3, 9}, {BinKind::Moving, 2}, {}},     {{1, 0}, {BinKind::Bins, 3}, {4, 5}},
      {{1, 0}, {BinKind::Moving, 3}, {0, 7}},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Bins.Width) +
                 (c.Bins.Kind == BinKind::Moving ? " moving" : " bins"));
    FrameSeries series;
    series.Append(std::make_shared<MemoryFrames>(planes, c.Bad));
    SeriesRunControl control;
    control.SkipBadFrames = true;
    const SeriesPhotons result = MeasureSeries(series, regions, c.Range, c.Bins, control);

    const FrameRange range = c.Range.Within(planes.size());
    ASSERT_EQ(result.Bins, BinRows(range, c.Bins));
    ASSERT_EQ(result.Regions, regions.Size());
    // Only bad frames within the range are ever read and so reported. Bad counts from 0 and the
    // range from 1, hence the b + 1.
    EXPECT_EQ(result.Skipped.size(),
              c.Bad.size() - std::count_if(c.Bad.begin(), c.Bad.end(), [&](std::size_t b) {
                return b + 1 < range.First || b + 1 > range.Last;
              }));
    EXPECT_TRUE(result.HasBackground);
    EXPECT_EQ(result.BackgroundPixels, PixelCount(regions.BackgroundSpans()));
    for (std::size_t row = 0; row < result.Bins.size(); ++row) {
      // The expected row is built the slow way, measuring each of its frames afresh, so a frame
      // shared by several moving windows is measured again for each. Nothing is carried from one
      // row to the next that could hide an error in the pass.
      std::vector<std::int64_t> expected(regions.Size(), 0);
      std::int64_t background = 0;
      std::size_t frames = 0;
      for (std::size_t f = result.Bins[row].First; f <= result.Bins[row].Last; ++f) {
        // A skipped frame adds neither photons nor to the frame count, so FramesRead can be
        // smaller than the width of the row.
        if (std::find(c.Bad.begin(), c.Bad.end(), f - 1) != c.Bad.end()) continue;
        ++frames;
        const std::vector<RegionMeasurement> m = regions.Measure(planes[f - 1]);
        for (std::size_t r = 0; r < regions.Size(); ++r) {
          expected[r] += m[r].Values.Photons;
          // Pixel counts belong to the region and not to a row, so the first row is enough. A new
          // case needs at least one good frame in that row, or this check never runs.
          if (row == 0) EXPECT_EQ(result.Pixels[r], m[r].Values.Pixels);
        }
        background += MeasureSpans(planes[f - 1], regions.BackgroundSpans()).Photons;
      }
      EXPECT_EQ(result.FramesRead[row], frames) << "row " << row;
      EXPECT_EQ(result.BackgroundPhotons[row], background) << "row " << row;
      for (std::size_t r = 0; r < regions.Size(); ++r)
        EXPECT_EQ(result.PhotonsOf(row, r), expected[r]) << "row " << row << " region " << r;
    }
  }
}

TEST(MeasureSeries, ThreadsGiveWhatOneThreadGives) {
  FrameSeries series;
  // Bad indices 5 and 70 lie far apart in the 130 frames. Bins of 7 leave a last row of 4 frames,
  // 127..130.
  series.Append(std::make_shared<MemoryFrames>(testing::RandomFrames(130, 0.2, 8),
                                               std::vector<std::size_t>{5, 70}));
  const RegionSet regions(SomeRegions());
  for (const Binning binning : {Binning{BinKind::Bins, 7}, Binning{BinKind::Moving, 5}}) {
    SeriesRunControl control;
    control.SkipBadFrames = true;
    control.Threads = 1;
    const SeriesPhotons one = MeasureSeries(series, regions, {}, binning, control);
    control.Threads = 3;
    const SeriesPhotons three = MeasureSeries(series, regions, {}, binning, control);
    // The photons are whole numbers, so the sums must be equal exactly, in whatever order the
    // threads add them.
    EXPECT_EQ(three.Photons, one.Photons);
    EXPECT_EQ(three.BackgroundPhotons, one.BackgroundPhotons);
    EXPECT_EQ(three.FramesRead, one.FramesRead);
    ASSERT_EQ(three.Skipped.size(), 2u);
    // The skipped frames have to be listed in frame order, whichever thread met them first.
    EXPECT_EQ(three.Skipped[0].Frame(), 6u);
    EXPECT_EQ(three.Skipped[1].Frame(), 71u);
  }
}

TEST(MeasureSeries, AnExclusionRegionHasNoPointAndTakesItsPixelsFromTheOthers) {
  FrameSeries series;
  const std::vector<CountPlane> planes = testing::RandomFrames(3, 2.0, 6);
  series.Append(std::make_shared<MemoryFrames>(planes));
  // The 6 by 6 box lies wholly inside the circle, its corners about 4.2 from the centre against a
  // radius of 12.5, so the ring loses exactly 36 pixels.
  Region hole(BoxShape{{100, 100}, 6, 6, 0});
  hole.Exclude = true;
  const RegionSet regions({Region(CircleShape{{100, 100}, 12.5}, "ring"), hole,
                           Region(BoxShape{{500, 400}, 80, 60, 0}, "sky", true)});
  const SeriesPhotons photons = MeasureSeries(series, regions, {}, {BinKind::Bins, 3});
  EXPECT_EQ(photons.IsExcluded, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(photons.Pixels[0], PixelCount(regions.SpansOf(0)));
  EXPECT_EQ(photons.Pixels[0], PixelCount(ShapeSpans(CircleShape{{100, 100}, 12.5})) - 36);
  std::int64_t ring = 0;
  for (const CountPlane& plane : planes)
    for (const RegionMeasurement& m : regions.Measure(plane))
      if (m.Index == 0) ring += m.Values.Photons;
  EXPECT_EQ(photons.PhotonsOf(0, 0), ring);
  // One row of three regions gives two points. The background region keeps its point, and the
  // points carry the original region numbers, 0 and 2, without closing the gap.
  const std::vector<LightCurvePoint> points = LightCurvePoints(photons, {});
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].Region, 0u);
  EXPECT_EQ(points[1].Region, 2u);
  EXPECT_FALSE(FindChangePoint(photons, 1, 1, 0.5));
}

TEST(MeasureSeries, ABadFrameStopsThePassUnlessSkipped) {
  FrameSeries series;
  series.Append(std::make_shared<MemoryFrames>(testing::RandomFrames(4, 0.5, 3),
                                               std::vector<std::size_t>{2}));
  const RegionSet regions(SomeRegions());
  try {
    // No control is passed, so this also pins the default: a bad frame ends the pass.
    MeasureSeries(series, regions, {}, {});
    ADD_FAILURE() << "a bad frame went unnoticed";
  } catch (const SeriesError& e) {
    EXPECT_EQ(e.Code(), SeriesErrorCode::FrameShort);
    // MemoryFrames throws without a frame number, so the 3 for index 2 has to be added on the way
    // out.
    EXPECT_EQ(e.Frame(), 3u);
  }
}

TEST(MeasureSeries, RegionsWithoutBackgroundHaveNone) {
  FrameSeries series;
  series.Append(std::make_shared<MemoryFrames>(testing::RandomFrames(2, 0.5, 4)));
  const RegionSet regions({Region(CircleShape{{10, 10}, 3})});
  const SeriesPhotons result = MeasureSeries(series, regions, {}, {});
  EXPECT_FALSE(result.HasBackground);
  EXPECT_EQ(result.BackgroundPixels, 0);
  // The default binning makes one row per frame. The background still has a zero for both rows, so
  // it can be indexed by row even when there is none.
  EXPECT_EQ(result.BackgroundPhotons, (std::vector<std::int64_t>{0, 0}));
}

}  // namespace
}  // namespace tkv
