// Accumulating frames into a 32-bit sum: against plain 64-bit sums, ranges,
// bad frames skipped or stopping the work, stops, progress, and sums that
// reach the top of 32 bits or of a TKV count.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "arith/Accumulation.h"
#include "core/TkvFile.h"
#include "tests/series/MemoryFrames.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

using testing::MemoryFrames;

// Makes a series out of one source. The series shares ownership, so a source created in the call
// itself lives as long as it is needed.
FrameSeries SeriesOf(std::shared_ptr<const FrameSource> source) {
  FrameSeries series;
  series.Append(std::move(source));
  return series;
}

// Frames whose sums pass 65,535: a bright block over a Poisson background.
std::vector<CountPlane> BrightFrames(std::size_t n) {
  // The block is columns 200 to 219 by rows 100 to 109. Over five frames each of its pixels sums
  // to 30000 + 30001 + ... + 30004 = 150,010, while one frame alone stays within 16 bits.
  std::vector<CountPlane> planes = testing::RandomFrames(n, 3.0, 11);
  for (std::size_t i = 0; i < n; ++i)
    for (int y = 100; y < 110; ++y)
      for (int x = 200; x < 220; ++x) planes[i].Set(x, y, static_cast<std::uint16_t>(30000 + i));
  return planes;
}

// Adds the chosen planes again in 64 bits, so the expected value cannot itself wrap. The indices
// count from 0. ASSERT stops at the first wrong pixel, or one mistake could report 307,200
// failures.
void ExpectSumOf(const Accumulation& result, const std::vector<CountPlane>& planes,
                 std::vector<std::size_t> indices) {
  ASSERT_EQ(result.Sum.size(), static_cast<std::size_t>(PlaneSize));
  for (int p = 0; p < PlaneSize; ++p) {
    std::uint64_t expected = 0;
    for (std::size_t i : indices) expected += planes[i].Data()[p];
    ASSERT_EQ(result.Sum[p], expected) << "pixel " << p;
  }
}

// A range with the indices it should select. Ranges count from 1 and include both ends, with 0 as
// the last meaning up to the end, so {2, 4} selects indices 1, 2 and 3.
struct RangeCase {
  FrameRange Range;
  std::vector<std::size_t> Frames;  // from 0
};

TEST(AccumulateFrames, EqualsPlainSumsOfTheFramesAsked) {
  // TKV files, so that the fast path that adds a file piece by piece runs.
  testing::TempFolder folder;
  const std::vector<CountPlane> planes = BrightFrames(5);
  std::vector<std::string> files;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    files.push_back(folder.File("f" + std::to_string(i + 1) + ".tkv"));
    HeaderBlock header{};
    // Marks each file in one header byte, so the result shows whose header it took: the range {2,
    // 4} must give 41, from the second file.
    header[5] = static_cast<std::uint8_t>(40 + i);
    WriteTkvFile(files.back(), header, planes[i]);
  }
  const FrameSeries series = FrameSeries::OfFiles(files);
  const RangeCase cases[] = {{{1, 0}, {0, 1, 2, 3, 4}}, {{2, 4}, {1, 2, 3}}, {{5, 5}, {4}}};
  for (const RangeCase& c : cases) {
    const Accumulation result = AccumulateFrames(series, c.Range);
    ExpectSumOf(result, planes, c.Frames);
    EXPECT_EQ(result.FramesAdded, c.Frames.size());
    EXPECT_EQ(result.Header[5], 40 + c.Frames.front()) << "the first frame's header";
    EXPECT_TRUE(result.Skipped.empty());
    EXPECT_EQ(result.SaturatedPixels, 0);
  }
  // An empty range means all frames. The bright block sums to 150,010 here, which shows that sums
  // are not held to the 16 bits of a count.
  const Accumulation all = AccumulateFrames(series, {});
  EXPECT_GT(*std::max_element(all.Sum.begin(), all.Sum.end()), 65535u);

  CountPlane counts;
  // Sums above 65,535 are cut to that value, and the return value is the number of pixels cut. The
  // background, with a mean of 3 a frame, stays far below, so only the block counts.
  EXPECT_EQ(SumToCounts(all.Sum, counts), 200) << "the 20 x 10 bright block";
  for (int p = 0; p < PlaneSize; ++p)
    ASSERT_EQ(counts.Data()[p], std::min<std::uint32_t>(all.Sum[p], 65535));
}

// MemoryFrames is given the bad frames as indices from 0, but errors name them from 1: indices 1
// and 3 are reported as frames 2 and 4.
TEST(AccumulateFrames, ABadFrameStopsTheWorkUnlessSkippedAndIsThenListed) {
  const auto planes = testing::RandomFrames(4, 1.0, 5);
  const FrameSeries series =
      SeriesOf(std::make_shared<MemoryFrames>(planes, std::vector<std::size_t>{1, 3}));
  try {
    AccumulateFrames(series, {});
    ADD_FAILURE() << "a bad frame went unnoticed";
  } catch (const SeriesError& e) {
    EXPECT_EQ(e.Code(), SeriesErrorCode::FrameShort);
    EXPECT_EQ(e.Frame(), 2u);
  }
  SeriesRunControl skip;
  skip.SkipBadFrames = true;
  const Accumulation result = AccumulateFrames(series, {}, skip);
  ExpectSumOf(result, planes, {0, 2});
  EXPECT_EQ(result.FramesAdded, 2u);
  ASSERT_EQ(result.Skipped.size(), 2u);
  EXPECT_EQ(result.Skipped[0].Frame(), 2u);
  EXPECT_EQ(result.Skipped[1].Frame(), 4u);

  // Nothing left to add is an error, not an empty image.
  const FrameSeries allBad =
      SeriesOf(std::make_shared<MemoryFrames>(planes, std::vector<std::size_t>{0, 1, 2, 3}));
  // Skipping is still switched on, so this error is not about one bad frame but about none being
  // left.
  try {
    AccumulateFrames(allBad, {}, skip);
    ADD_FAILURE() << "summed no frame";
  } catch (const SeriesError& e) {
    EXPECT_EQ(e.Code(), SeriesErrorCode::NoGoodFrame);
  }
}

TEST(AccumulateFrames, ReportsEveryFrameAndStopsWhenAsked) {
  const FrameSeries series =
      SeriesOf(std::make_shared<MemoryFrames>(testing::RandomFrames(5, 0.1, 2)));
  std::atomic<bool> stop = false;
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  SeriesRunControl control;
  // The control holds only a pointer, so the flag has to outlive the run. It is atomic because
  // other threads may read it while it is set.
  control.Stop = &stop;
  control.Progress = [&](std::size_t done, std::size_t total) {
    calls.emplace_back(done, total);
    // Asks for the stop from inside the progress call, so the moment is fixed and the test does
    // not depend on timing.
    if (done == 3) stop = true;
  };
  try {
    AccumulateFrames(series, {2, 0}, control);
    ADD_FAILURE() << "did not stop";
  } catch (const SeriesError& e) {
    EXPECT_EQ(e.Code(), SeriesErrorCode::Stopped);
  }
  // The range starts at frame 2 of 5, so the total is 4 and counting begins at 1 within the range.
  // There is no call for the fourth frame: the stop was seen before it was reported.
  EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}, {3, 4}}));
}

// Several threads give the sum, the header, the skipped frames and the first
// bad frame that one thread gives, whichever thread meets which frame.
TEST(AccumulateFrames, ThreadsGiveWhatOneThreadGives) {
  const auto planes = testing::RandomFrames(150, 0.05, 9);
  // Indices from 0, so the bad frames are 1, 38, 39, 100 and 150. The first and last of the series
  // are among them, and 38 and 39 are neighbours that two threads can meet at the same time.
  const std::vector<std::size_t> bad = {0, 37, 38, 99, 149};
  const FrameSeries series = SeriesOf(std::make_shared<MemoryFrames>(planes, bad));
  for (std::size_t threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    SeriesRunControl control;
    control.Threads = threads;
    try {
      // Starts at frame 20, so bad frame 1 is outside the range and 38 is the first inside. It
      // must be the one reported even if another thread meets 39 or 100 sooner.
      AccumulateFrames(series, {20, 0}, control);
      ADD_FAILURE() << "a bad frame went unnoticed";
    } catch (const SeriesError& e) {
      EXPECT_EQ(e.Frame(), 38u) << "the first bad frame of the range";
    }
    control.SkipBadFrames = true;
    std::size_t lastDone = 0;
    // Progress may not go backwards, however the threads finish. It counts the skipped frames too:
    // it ends at 150 although only 145 are added.
    control.Progress = [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, 150u);
      EXPECT_GE(done, lastDone);
      lastDone = done;
    };
    const Accumulation result = AccumulateFrames(series, {}, control);
    EXPECT_EQ(lastDone, 150u);
    std::vector<std::size_t> good;
    for (std::size_t i = 0; i < planes.size(); ++i)
      if (std::find(bad.begin(), bad.end(), i) == bad.end()) good.push_back(i);
    ExpectSumOf(result, planes, good);
    // Frame 1 is bad, so the header must come from frame 2, whichever thread finishes first.
    EXPECT_EQ(result.Header[0], 2) << "frame 2's header: the first added";
    ASSERT_EQ(result.Skipped.size(), bad.size());
    // The skipped frames are listed in the order of the series and not in the order the threads
    // met them.
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(result.Skipped[i].Frame(), bad[i] + 1);
  }
}

// A source whose frames hold 65,535 in one pixel and nothing elsewhere, added
// cheaply, to reach the top of a 32-bit sum without adding 65,538 images.
class OneBrightPixel : public FrameSource {
 public:
  explicit OneBrightPixel(std::size_t frames) : frames_(frames) {}
  std::size_t Count() const override { return frames_; }
  std::string FrameName(std::size_t) const override { return "bright"; }
  std::string FileOf(std::size_t) const override { return "bright"; }
  // Read and AddTo have to describe the same frame, since the summing may go either way. Pixels
  // (1, 1) and (2, 1) here are sum[0] and sum[1] there.
  void Read(std::size_t, CountPlane& plane, HeaderBlock*) const override {
    ClearPlane(plane);
    plane.Set(1, 1, 65535);
    plane.Set(2, 1, 1);
  }
  // Plain unsigned addition, which wraps past 2^32 - 1. Holding the sum at the top is therefore up
  // to AccumulateFrames and not to the source.
  void AddTo(std::size_t, std::uint32_t* sum, HeaderBlock*) const override {
    sum[0] += 65535;
    sum[1] += 1;
  }

 private:
  std::size_t frames_;
};

TEST(AccumulateFrames, ASumPastThirtyTwoBitsIsHeldAtTheTopAndCounted) {
  constexpr std::size_t Frames = 65540;  // 65,540 x 65,535 > 2^32 - 1
  const Accumulation result =
      AccumulateFrames(SeriesOf(std::make_shared<OneBrightPixel>(Frames)), {});
  EXPECT_EQ(result.Sum[0], MaxSum);
  // The second pixel gains 1 a frame, so it proves that every frame was still added after the
  // first pixel had reached the top.
  EXPECT_EQ(result.Sum[1], Frames);
  EXPECT_EQ(result.SaturatedPixels, 1);

  // 65,537 * 65,535 is exactly 2^32 - 1, the largest sum that fits. It is reached but not passed,
  // so the pixel must not be counted as saturated.
  const Accumulation below =
      AccumulateFrames(SeriesOf(std::make_shared<OneBrightPixel>(65537)), {});
  EXPECT_EQ(below.Sum[0], 65537u * 65535u);
  EXPECT_EQ(below.SaturatedPixels, 0);
}

}  // namespace
}  // namespace tkv
