/*
 * Checks that a search distance is accepted from 0 up to and including a limit, and pins the
 * program's limits and a new workspace's starting limit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/ImageWorkspace.h"
#include "core/SearchDistance.h"

namespace tkv {
namespace {

struct RangeCase {
  // Wider than the limit, so a case can hold values beyond 32 bits: 1 << 40 has only zeros in its
  // low 32 bits and would pass as 0 if narrowed.
  std::int64_t distance;
  std::int32_t limit;
  bool inRange;
};

class SearchDistanceRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SearchDistanceRange, BothEndsIncluded) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(SearchDistanceInRange(c.distance, c.limit), c.inRange)
      << c.distance << " within 0.." << c.limit;
}

// The last pair uses a limit of 50: 51 must fail although it is below MaxSearchDistance, so the
// limit passed in decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchDistanceRange,
    ::testing::Values(RangeCase{0, MaxSearchDistance, true},
                      RangeCase{DefaultSearchDistance, MaxSearchDistance, true},
                      RangeCase{MaxSearchDistance, MaxSearchDistance, true},
                      RangeCase{-1, MaxSearchDistance, false},
                      RangeCase{MaxSearchDistance + 1, MaxSearchDistance, false},
                      RangeCase{std::numeric_limits<std::int64_t>::min(), MaxSearchDistance, false},
                      RangeCase{std::int64_t{1} << 40, MaxSearchDistance, false},
                      RangeCase{50, 50, true}, RangeCase{51, 50, false}));

TEST(SearchDistance, TheProgramsLimitsAndTheWorkspaceStart) {
  EXPECT_EQ(MaxSearchDistance, 200);
  EXPECT_EQ(DefaultSearchDistance, 10);
  EXPECT_TRUE(SearchDistanceInRange(DefaultSearchDistance));
  // A new workspace starts at the maximum, 200, not at the default distance of 10.
  EXPECT_EQ(std::make_unique<ImageWorkspace>()->SearchDistanceLimit, MaxSearchDistance);
}

}  // namespace
}  // namespace tkv
