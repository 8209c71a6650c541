#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "arith/PhotonSubtraction.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

// The scans run between the window's event handling, possibly thousands of
// them: they must not touch the heap, whatever they meet.
TEST(PhotonSubtraction, ScansAllocateNothing) {
  std::mt19937_64 random(3);
  auto image1 = std::make_unique<CountPlane>(testing::ScatteredPhotons(3000, random));
  auto image2 = std::make_unique<CountPlane>(testing::PoissonImage(0.5, random));
  image2->Set(100, 100, 30);
  auto plane3 = std::make_unique<CountPlane>();
  auto plane4 = std::make_unique<CountPlane>();
  for (int distance : {0, 10, 200}) {
    PhotonSubtraction engine(distance);
    engine.Start(*image1, *image2, *plane3, *plane4);
    testing::AllocationCounter counter;
    bool done = false;
    for (int scan = 0; !done; ++scan) {
      done = engine.Scan(*plane3, *plane4);
      if (scan == 3) ClearPlane(*plane3);  // a change between scans, too
    }
    EXPECT_EQ(counter.Count(), 0) << "distance " << distance;
    EXPECT_GT(engine.ScanCount(), 30);
  }
}

}  // namespace
}  // namespace tkv
