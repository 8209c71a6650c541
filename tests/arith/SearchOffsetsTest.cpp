#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "arith/SearchOffsets.h"
#include "core/CountPlane.h"
#include "core/SearchDistance.h"

namespace tkv {
namespace {

// Everything the engine reads from a shared table, checked against the
// offset table itself, for a table serving its own and smaller distances.
void ExpectServes(const SearchOffsets& offsets, std::int32_t distance) {
  SCOPED_TRACE(::testing::Message()
               << "distance " << distance << " of a table for " << offsets.Distance());
  const OffsetTable table = BuildOffsetTable(distance);
  ASSERT_EQ(offsets.CountWithin(distance), table.Count);
  for (std::int32_t k = 0; k < table.Count; ++k) {
    ASSERT_EQ(offsets.Dx()[k], table.Dx[k]) << "entry " << k;
    ASSERT_EQ(offsets.Dy()[k], table.Dy[k]) << "entry " << k;
    ASSERT_EQ(offsets.Steps()[k], table.Dy[k] * PlaneWidth + table.Dx[k]);
  }
}

TEST(SearchOffsets, ServesEveryDistanceUpToItsOwn) {
  const SearchOffsets offsets(50);
  for (std::int32_t distance : {0, 1, 2, 5, 10, 49, 50}) ExpectServes(offsets, distance);
  EXPECT_EQ(offsets.CountWithin(-1), 0);
}

TEST(SearchOffsets, LargestDistance) {
  ExpectServes(*SearchOffsets::Shared(MaxSearchDistance), MaxSearchDistance);
}

// One table per process: the largest asked for so far serves the smaller
// distances; a table beyond the programs' limit is built but not kept.
TEST(SearchOffsets, SharedKeepsOneTable) {
  const auto largest = SearchOffsets::Shared(MaxSearchDistance);
  EXPECT_EQ(SearchOffsets::Shared(10), largest);
  EXPECT_EQ(SearchOffsets::Shared(0), largest);
  EXPECT_EQ(SearchOffsets::Shared(-3), largest);
  const auto beyond = SearchOffsets::Shared(MaxSearchDistance + 5);
  EXPECT_NE(beyond, largest);
  EXPECT_EQ(beyond->Distance(), MaxSearchDistance + 5);
  EXPECT_EQ(SearchOffsets::Shared(MaxSearchDistance), largest);
}

TEST(SearchOffsets, SharedFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const SearchOffsets>> got(8);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&got, t] { got[t] = SearchOffsets::Shared(25 * t); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    ASSERT_GE(got[t]->Distance(), 25 * t);
    ExpectServes(*got[t], 25 * t);
  }
}

}  // namespace
}  // namespace tkv
