/*
 * Tests the photon subtraction engine, which removes from Plane3, for each photon of Plane4, the
 * nearest photon within a distance, one photon per occupied Plane4 pixel in each scan. Start sets
 * up both planes from the two images, and Scan is then called until it returns true. Small
 * scenarios and totals are checked against numbers worked out by hand. The differential tests run
 * the engine in step with a plain implementation and compare all state after each scan, also when
 * the planes are changed from outside in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "arith/PhotonSubtraction.h"
#include "core/PlaneStats.h"
#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

// Positions count from 1, as CountPlane::Set takes them, so the far corner is (640, 480).
struct Photon {
  int x, y;
  std::uint16_t count = 1;
};

struct Planes {
  std::unique_ptr<CountPlane> image1 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> image2 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> plane3 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> plane4 = std::make_unique<CountPlane>();
};

// The unsubtracted count needs 64 bits, as full images can bring it to about 20 billion; the scans
// stay within 65,536.
struct RunOutcome {
  std::int32_t scans;
  std::int64_t unsubtracted;
};

// The scan that finds Plane4 already empty is the one that returns true, and it is counted too. A
// tallest Image 2 pixel of 4 therefore gives 5 scans, and an empty Image 2 gives 1.
RunOutcome RunToEnd(PhotonSubtraction& engine, Planes& p) {
  engine.Start(*p.image1, *p.image2, *p.plane3, *p.plane4);
  while (!engine.Scan(*p.plane3, *p.plane4)) {
  }
  return {engine.ScanCount(), engine.UnsubtractedCount()};
}

struct ScenarioCase {
  const char* name;
  std::vector<Photon> image1, image2;
  int distance;
  std::int32_t scans;
  std::int64_t unsubtracted;
  std::vector<Photon> left;  // what Plane3 holds at the end
};

class Scenarios : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(Scenarios, EndAsDescribed) {
  const ScenarioCase& c = GetParam();
  Planes p;
  for (const Photon& ph : c.image1) p.image1->Set(ph.x, ph.y, ph.count);
  for (const Photon& ph : c.image2) p.image2->Set(ph.x, ph.y, ph.count);
  PhotonSubtraction engine(c.distance);
  const RunOutcome outcome = RunToEnd(engine, p);
  EXPECT_EQ(outcome.scans, c.scans);
  EXPECT_EQ(outcome.unsubtracted, c.unsubtracted);
  auto expected = std::make_unique<CountPlane>();
  for (const Photon& ph : c.left) expected->Set(ph.x, ph.y, ph.count);
  // Compares the whole plane, so a photon taken from a wrong pixel shows even when the totals
  // agree.
  EXPECT_EQ(*p.plane3, *expected);
  EXPECT_EQ(ComputePlaneStats(*p.plane4).NonZeroCount, 0);
}

// In NeighbourInTheSecondScan the first scan takes the photon at the same pixel, the second the
// one beside it, and the third finds Plane4 empty. The two Corners cases differ only in reach: the
// squared distance between the photons is 2, more than 1 * 1 but within 2 * 2. In EarlierRowWins
// two photons compete for one, so one of them stays unsubtracted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scenarios,
    ::testing::Values(
        ScenarioCase{"NothingToSubtract", {{5, 5, 3}}, {}, 10, 1, 0, {{5, 5, 3}}},
        ScenarioCase{"NothingToSubtractFrom", {}, {{5, 5, 4}, {600, 400, 2}}, 10, 5, 6, {}},
        ScenarioCase{"NeighbourInTheSecondScan", {{10, 10}, {11, 10}}, {{10, 10, 2}}, 1, 3, 0, {}},
        ScenarioCase{"EarlierRowWins", {{10, 10}}, {{10, 9}, {10, 11}}, 1, 2, 1, {}},
        ScenarioCase{"OutOfReach", {{1, 1}}, {{3, 1}}, 1, 2, 1, {{1, 1}}},
        ScenarioCase{"ReachedAtTwo", {{1, 1}}, {{3, 1}}, 2, 2, 0, {}},
        ScenarioCase{
            "Corners", {{1, 1}, {640, 480}}, {{2, 2}, {639, 479}}, 1, 2, 2, {{1, 1}, {640, 480}}},
        ScenarioCase{"CornersDiagonal", {{1, 1}, {640, 480}}, {{2, 2}, {639, 479}}, 2, 2, 0, {}},
        ScenarioCase{"PixelwiseAtZero",
                     {{7, 7, 5}, {8, 7, 1}},
                     {{7, 7, 2}, {8, 7, 3}},
                     0,
                     4,
                     2,
                     {{7, 7, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no reach beyond its own pixel, each pixel stands alone: 1 minus 3 leaves 0 and adds 2 to
// the unsubtracted count. The tallest pixel of Image 2 sets the number of scans, plus the one that
// finds nothing left.
TEST(PhotonSubtraction, DistanceZeroIsThePixelwiseDifferenceCutAtZero) {
  std::mt19937_64 random(11);
  Planes p;
  *p.image1 = testing::PoissonImage(2.0, random);
  *p.image2 = testing::PoissonImage(2.0, random);
  PhotonSubtraction engine(0);
  const RunOutcome outcome = RunToEnd(engine, p);
  std::int64_t unsubtracted = 0;
  int largest = 0;
  for (int i = 0; i < PlaneSize; ++i) {
    const int a = p.image1->Data()[i], b = p.image2->Data()[i];
    ASSERT_EQ(p.plane3->Data()[i], std::max(a - b, 0));
    unsubtracted += std::max(b - a, 0);
    largest = std::max(largest, b);
  }
  EXPECT_EQ(outcome.unsubtracted, unsubtracted);
  EXPECT_EQ(outcome.scans, largest + 1);
}

// A photon of Image 2 either removes exactly one photon of Image 1 or is counted as unsubtracted,
// so the result is Image 1 minus Image 2 plus the unsubtracted. The totals are whole numbers far
// below 2 to the 53rd, so comparing them exactly as doubles is sound.
TEST(PhotonSubtraction, TotalsBalance) {
  std::mt19937_64 random(12);
  Planes p;
  *p.image1 = testing::ScatteredPhotons(3000, random);
  *p.image2 = testing::ScatteredPhotons(4000, random);
  PhotonSubtraction engine(10);
  const RunOutcome outcome = RunToEnd(engine, p);
  EXPECT_EQ(ComputePlaneStats(*p.plane3).TotalPhotons,
            ComputePlaneStats(*p.image1).TotalPhotons - ComputePlaneStats(*p.image2).TotalPhotons +
                static_cast<double>(outcome.unsubtracted));
}

TEST(PhotonSubtraction, ClearedResultBetweenScansLeavesEveryPhotonUnsubtracted) {
  Planes p;
  p.image1->Set(100, 100, 50);
  p.image2->Set(100, 100, 10);
  p.image2->Set(300, 200, 4);
  PhotonSubtraction engine(10);
  engine.Start(*p.image1, *p.image2, *p.plane3, *p.plane4);
  ASSERT_FALSE(engine.Scan(*p.plane3, *p.plane4));
  EXPECT_EQ(p.plane3->At(100, 100), 49);
  EXPECT_EQ(engine.UnsubtractedCount(), 1);  // the photon at (300, 200) found nothing
  ClearPlane(*p.plane3);
  while (!engine.Scan(*p.plane3, *p.plane4)) {
  }
  // Clearing Plane3 does not shorten the run: the 10 photons at (100, 100) still take 10 scans,
  // and one more finds Plane4 empty.
  EXPECT_EQ(engine.ScanCount(), 11);
  EXPECT_EQ(engine.UnsubtractedCount(), 1 + (14 - 2));  // all 12 left found nothing
  EXPECT_EQ(ComputePlaneStats(*p.plane3).NonZeroCount, 0);
}

TEST(PhotonSubtraction, LargestUnsubtractedCountIsExact) {
  // Every pixel of Image 2 full, Image 1 empty: 20,132,352,000 photons find
  // nothing, far beyond 32 bits. Checked on the count after the first scan and
  // by the count per scan, without running all 65,536 scans.
  Planes p;
  std::fill_n(p.image2->MutableData(), PlaneSize, 65535);
  PhotonSubtraction engine(200);
  engine.Start(*p.image1, *p.image2, *p.plane3, *p.plane4);
  for (int scan = 0; scan < 3; ++scan) ASSERT_FALSE(engine.Scan(*p.plane3, *p.plane4));
  EXPECT_EQ(engine.UnsubtractedCount(), 3LL * PlaneSize);
  // Jump ahead: leave the last photon at each pixel, as after 65,534 scans.
  std::fill_n(p.plane4->MutableData(), PlaneSize, 1);
  // This scan takes the last photon at each pixel but still returns false, because it had photons
  // to handle. The next one finds none, returns true and leaves the count at four per pixel.
  ASSERT_FALSE(engine.Scan(*p.plane3, *p.plane4));
  EXPECT_TRUE(engine.Scan(*p.plane3, *p.plane4));
  EXPECT_EQ(engine.UnsubtractedCount(), 4LL * PlaneSize);
}

// The engine against the plain algorithm on random images, compared after
// every scan: Plane3, Plane4, the scan count and the unsubtracted count.
enum class Meddling { None, ClearResult, ChangeResult, ChangeWork };

// Runs both implementations in step on their own copies of Plane3 and Plane4, so a failure names
// the first scan where they part. The asserts only leave this function, so callers have to check
// HasFatalFailure themselves.
void ExpectSameAsLiteral(const CountPlane& image1, const CountPlane& image2, int distance,
                         Meddling meddling, std::uint64_t seed) {
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " distance " << distance << " meddling "
                                    << static_cast<int>(meddling));
  Planes fast, slow;
  PhotonSubtraction engine(distance);
  testing::LiteralSubtraction literal(distance);
  engine.Start(image1, image2, *fast.plane3, *fast.plane4);
  literal.Start(image1, image2, *slow.plane3, *slow.plane4);
  std::mt19937_64 random(seed);
  for (int scan = 1;; ++scan) {
    const bool fastDone = engine.Scan(*fast.plane3, *fast.plane4);
    const bool slowDone = literal.Scan(*slow.plane3, *slow.plane4);
    ASSERT_EQ(fastDone, slowDone) << "scan " << scan;
    ASSERT_EQ(engine.ScanCount(), literal.ScanCount());
    ASSERT_EQ(engine.UnsubtractedCount(), literal.UnsubtractedCount()) << "scan " << scan;
    ASSERT_TRUE(*fast.plane3 == *slow.plane3) << "Plane3 differs after scan " << scan;
    ASSERT_TRUE(*fast.plane4 == *slow.plane4) << "Plane4 differs after scan " << scan;
    if (fastDone) break;
    // Now and then change a plane between two scans, the same way in both.
    if (meddling != Meddling::None && random() % 3 == 0) {
      if (meddling == Meddling::ClearResult) {
        ClearPlane(*fast.plane3);
        ClearPlane(*slow.plane3);
      } else {
        // Changing Plane4 can add photons and lengthen the run, but by few scans, as the counts
        // written are at most 3.
        CountPlane& fastPlane = meddling == Meddling::ChangeWork ? *fast.plane4 : *fast.plane3;
        CountPlane& slowPlane = meddling == Meddling::ChangeWork ? *slow.plane4 : *slow.plane3;
        // Each value is drawn once and written to both planes; drawing separately for each would
        // make them differ by themselves. A count of 0 empties a pixel, while the others can put
        // photons where there were none, so the engine may not rely on what it knew of the plane
        // before.
        for (int n = 0; n < 50; ++n) {
          const int x = 1 + static_cast<int>(random() % PlaneWidth);
          const int y = 1 + static_cast<int>(random() % PlaneHeight);
          const auto count = static_cast<std::uint16_t>(random() % 4);
          fastPlane.Set(x, y, count);
          slowPlane.Set(x, y, count);
        }
      }
    }
  }
}

// The 11 distances and 4 kinds of image have no common factor, so the 44 seeds meet each
// combination exactly once. Seed 13 gives distance 2 with the denser Image 2. Adding a distance or
// a kind changes this.
TEST(PhotonSubtractionDifferential, RandomImagesAtEveryDistance) {
  const int distances[] = {0, 1, 2, 3, 5, 8, 10, 20, 50, 100, 200};
  for (std::uint64_t seed = 1; seed <= 44; ++seed) {
    std::mt19937_64 random(seed);
    const int distance = distances[seed % std::size(distances)];
    auto image1 = std::make_unique<CountPlane>();
    auto image2 = std::make_unique<CountPlane>();
    switch (seed % 4) {
      case 0:  // sparse single photons
        *image1 = testing::ScatteredPhotons(300 + random() % 3000, random);
        *image2 = testing::ScatteredPhotons(300 + random() % 3000, random);
        break;
      // A search that finds nothing has the whole disk to rule out, 125,629 offsets at distance
      // 200, so the long distances get far fewer photons.
      case 1:  // Image 2 denser than Image 1: many photons find nothing
        *image1 = testing::ScatteredPhotons(200, random);
        *image2 = testing::ScatteredPhotons(distance >= 50 ? 600 : 20000, random);
        break;
      case 2:  // a few tall pixels among sparse ones
        *image1 = testing::ScatteredPhotons(2000, random);
        *image2 = testing::ScatteredPhotons(500, random);
        // Heights of 20 to 59 make the run at least 21 scans long, most of them with only these
        // few pixels still occupied.
        for (int n = 0; n < 3; ++n)
          image2->Set(1 + random() % PlaneWidth, 1 + random() % PlaneHeight,
                      static_cast<std::uint16_t>(20 + random() % 40));
        break;
      case 3:  // a dense block in Image 1, scattered Image 2
        *image1 = testing::FilledBlock(1, 1, 30, 30, 2);
        *image2 = testing::ScatteredPhotons(distance >= 50 ? 400 : 5000, random);
        break;
    }
    ExpectSameAsLiteral(*image1, *image2, distance, Meddling::None, seed);
    // Stops at the first seed that differs instead of repeating the failure for the rest.
    if (HasFatalFailure()) return;
  }
}

TEST(PhotonSubtractionDifferential, DenseImagesAtSmallDistances) {
  for (std::uint64_t seed = 100; seed < 106; ++seed) {
    std::mt19937_64 random(seed);
    auto image1 = std::make_unique<CountPlane>(testing::PoissonImage(1.5, random));
    auto image2 = std::make_unique<CountPlane>(testing::PoissonImage(2.0, random));
    // The seeds give the distances 0, 3, 6, 9, 0 and 3.
    ExpectSameAsLiteral(*image1, *image2, static_cast<int>(seed % 4) * 3, Meddling::None, seed);
    if (HasFatalFailure()) return;
  }
}

// Where most searches go far or find nothing: a sparse Image 1 under a band
// of dense Image 2, and a block of Image 1 that the searches eat from its
// edge, now and then with the result changed between scans.
TEST(PhotonSubtractionDifferential, FarSearchesAndSearchesThatFindNothing) {
  struct Case {
    int distance;
    bool block;       // Image 1 a 40 x 40 block in a corner, else 400 scattered photons
    int top, bottom;  // the rows of Image 2, Poisson mean 1.5
    Meddling meddling;
  };
  // With the block in columns 1 to 40 and a distance of 80, Image 2 photons right of column 120
  // can reach only the few scattered ones. The rows 150 to 153 lie at least 110 rows below the
  // block, so their searches must go far before they find any of it.
  const Case cases[] = {
      {25, false, 1, 40, Meddling::None},          {60, false, 100, 120, Meddling::ClearResult},
      {60, false, 1, 20, Meddling::ChangeResult},  {80, true, 1, 30, Meddling::None},
      {120, true, 30, 40, Meddling::ChangeResult}, {200, true, 150, 153, Meddling::None},
  };
  std::uint64_t seed = 300;
  for (const Case& c : cases) {
    std::mt19937_64 random(++seed);
    auto image1 = std::make_unique<CountPlane>(c.block ? testing::FilledBlock(1, 1, 40, 40, 1)
                                                       : testing::ScatteredPhotons(400, random));
    // The loose photons give some of the searches beyond the block's reach something to find.
    if (c.block)
      for (int n = 0; n < 30; ++n)
        image1->Set(1 + random() % PlaneWidth, 1 + random() % PlaneHeight, 1);
    const CountPlane dense = testing::PoissonImage(1.5, random);
    auto image2 = std::make_unique<CountPlane>();
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = 1; x <= PlaneWidth; ++x) image2->Set(x, y, dense.At(x, y));
    ExpectSameAsLiteral(*image1, *image2, c.distance, c.meddling, seed);
    if (HasFatalFailure()) return;
  }
}

TEST(PhotonSubtractionDifferential, PlanesChangedBetweenScans) {
  const Meddling kinds[] = {Meddling::ClearResult, Meddling::ChangeResult, Meddling::ChangeWork};
  const int distances[] = {1, 4, 10, 30, 120};
  for (std::uint64_t seed = 200; seed < 230; ++seed) {
    std::mt19937_64 random(seed);
    const int distance = distances[seed % std::size(distances)];
    auto image1 = std::make_unique<CountPlane>(testing::ScatteredPhotons(4000, random));
    auto image2 = std::make_unique<CountPlane>(testing::ScatteredPhotons(1500, random));
    // Pixels of 12 keep an undisturbed run going for at least 13 scans, which leaves room for
    // several changes at a chance of one in three after each scan.
    for (int n = 0; n < 4; ++n)
      image2->Set(1 + random() % PlaneWidth, 1 + random() % PlaneHeight, 12);
    // Three kinds of change and five distances make 15 combinations, and the 30 seeds go through
    // them twice.
    ExpectSameAsLiteral(*image1, *image2, distance, kinds[seed % 3], seed);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tkv
