#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "arith/SubtractionRun.h"
#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

struct Images {
  std::unique_ptr<CountPlane> image1 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> image2 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> result = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> work = std::make_unique<CountPlane>();
};

// Image 2 with a tallest pixel of 6 photons: a run of 7 scans.
Images SevenScans() {
  std::mt19937_64 random(5);
  Images images;
  *images.image1 = testing::ScatteredPhotons(3000, random);
  *images.image2 = testing::ScatteredPhotons(2000, random);
  images.image2->Set(320, 240, 6);
  return images;
}

struct StopCase {
  const char* name;
  std::int32_t stopAfter;  // the scan whose report says "stop" (0: never)
  std::int32_t scans;      // the scans the run makes
  bool toTheEnd;           // what RunScans returns
};

class RunScansStops : public ::testing::TestWithParam<StopCase> {};

// Every scan is reported, the last one included; a "stop" ends the run after
// the scan it answers, unless that scan found nothing left anyway.
TEST_P(RunScansStops, ReportsEveryScanAndStopsWhenTold) {
  const StopCase& c = GetParam();
  Images images = SevenScans();
  PhotonSubtraction engine(3);
  engine.Start(*images.image1, *images.image2, *images.result, *images.work);
  const std::int32_t total = ScansOfRun(*images.work);
  ASSERT_EQ(total, 7);

  std::vector<ScanProgress> reports;
  const bool toTheEnd =
      RunScans(engine, *images.result, *images.work, total, [&](const ScanProgress& progress) {
        reports.push_back(progress);
        return progress.ScansDone != c.stopAfter;
      });

  EXPECT_EQ(toTheEnd, c.toTheEnd);
  EXPECT_EQ(engine.ScanCount(), c.scans);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(c.scans));
  // The same planes and counts as the plain algorithm after as many scans.
  testing::LiteralSubtraction literal(3);
  Images plain = SevenScans();
  literal.Start(*plain.image1, *plain.image2, *plain.result, *plain.work);
  for (std::size_t n = 0; n < reports.size(); ++n) {
    const bool finished = literal.Scan(*plain.result, *plain.work);
    EXPECT_EQ(reports[n].ScansDone, static_cast<std::int32_t>(n + 1));
    EXPECT_EQ(reports[n].ScansTotal, total);
    EXPECT_EQ(reports[n].Unsubtracted, literal.UnsubtractedCount());
    EXPECT_EQ(reports[n].Finished, finished) << "report " << n + 1;
  }
  EXPECT_TRUE(*images.result == *plain.result);
  EXPECT_TRUE(*images.work == *plain.work);
  EXPECT_EQ(engine.UnsubtractedCount(), literal.UnsubtractedCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunScansStops,
                         ::testing::Values(StopCase{"Never", 0, 7, true},
                                           StopCase{"AfterTheFirst", 1, 1, false},
                                           StopCase{"Halfway", 4, 4, false},
                                           StopCase{"BeforeTheLast", 6, 6, false},
                                           StopCase{"AtTheLast", 7, 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunScans, WithoutACallbackRunsToTheEnd) {
  Images images = SevenScans();
  PhotonSubtraction engine(3);
  engine.Start(*images.image1, *images.image2, *images.result, *images.work);
  EXPECT_TRUE(RunScans(engine, *images.result, *images.work, 0, {}));
  EXPECT_EQ(engine.ScanCount(), 7);
}

// The window clears Image 3 between two scans: the scans after it see the
// cleared plane, and every photon left finds nothing.
TEST(RunScans, PlanesChangedInTheCallbackAreTakenAsTheyStand) {
  Images images = SevenScans();
  PhotonSubtraction engine(3);
  engine.Start(*images.image1, *images.image2, *images.result, *images.work);
  std::int64_t unsubtractedAtClear = -1;
  std::int64_t photonsLeftAtClear = 0;
  RunScans(engine, *images.result, *images.work, 7, [&](const ScanProgress& progress) {
    if (progress.ScansDone == 2) {
      ClearPlane(*images.result);
      unsubtractedAtClear = progress.Unsubtracted;
      for (int i = 0; i < PlaneSize; ++i) photonsLeftAtClear += images.work->Data()[i];
    }
    return true;
  });
  EXPECT_EQ(engine.ScanCount(), 7);
  EXPECT_EQ(engine.UnsubtractedCount(), unsubtractedAtClear + photonsLeftAtClear);
  EXPECT_TRUE(*images.result == CountPlane());
}

}  // namespace
}  // namespace tkv
