/*
 * Checks the table of search offsets that BuildOffsetTable makes for a distance: which points it
 * holds, and the exact order they stand in. The order is nearest first; at equal distance the pair
 * with the smaller larger part comes first, and within a pair a fixed sequence of signs and swaps.
 * Small tables are compared with lists written out by hand, large ones by properties such as
 * rising keys and shared prefixes. OffsetOrderKey and OffsetCountWithin are then held against the
 * built tables, so that the three cannot drift apart.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "arith/OffsetTable.h"

namespace tkv {
namespace {

using Offsets = std::vector<std::pair<int, int>>;

Offsets EntriesOf(const OffsetTable& table) {
  Offsets entries;
  for (int k = 0; k < table.Count; ++k) entries.emplace_back(table.Dx[k], table.Dy[k]);
  return entries;
}

// The count is the number of whole-number points with dx * dx + dy * dy at most distance squared.
// For distance 2 that is 1 at 0, 4 at 1, 4 at 2 and 4 at 4, so 13. A negative distance holds no
// point, not even the centre.
struct CountCase {
  std::int32_t distance;
  std::int32_t count;
};

class OffsetTableCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(OffsetTableCount, HoldsEveryPointWithinTheDistanceOnceNearestFirst) {
  const auto [distance, count] = GetParam();
  const OffsetTable table = BuildOffsetTable(distance);
  // With the count right, entries that are all different and all within reach can leave no point
  // out. For -200 the squared bound below would be 40000, so the emptiness of that table rests on
  // this check alone.
  ASSERT_EQ(table.Count, count);
  ASSERT_EQ(table.Dx.size(), static_cast<std::size_t>(count));
  ASSERT_EQ(table.Dy.size(), static_cast<std::size_t>(count));
  std::set<std::pair<int, int>> seen;
  long long previous = 0;
  for (int k = 0; k < table.Count; ++k) {
    const long long d2 = 1LL * table.Dx[k] * table.Dx[k] + 1LL * table.Dy[k] * table.Dy[k];
    ASSERT_LE(d2, 1LL * distance * distance);
    ASSERT_GE(d2, previous) << "entry " << k;
    ASSERT_TRUE(seen.emplace(table.Dx[k], table.Dy[k]).second) << "twice: entry " << k;
    previous = d2;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OffsetTableCount,
                         ::testing::Values(CountCase{-1, 0}, CountCase{-200, 0}, CountCase{0, 1},
                                           CountCase{1, 5}, CountCase{2, 13}, CountCase{3, 29},
                                           CountCase{5, 81}, CountCase{8, 197}, CountCase{10, 317},
                                           CountCase{20, 1257}, CountCase{50, 7845},
                                           CountCase{100, 31417}, CountCase{200, 125629}));

TEST(OffsetTable, FirstEntriesInTheirOrder) {
  const Offsets upTo2 = {{0, 0},  {1, 0},   {-1, 0}, {0, 1},  {0, -1}, {1, 1}, {-1, 1},
                         {1, -1}, {-1, -1}, {2, 0},  {-2, 0}, {0, 2},  {0, -2}};
  EXPECT_EQ(EntriesOf(BuildOffsetTable(0)), Offsets(upTo2.begin(), upTo2.begin() + 1));
  EXPECT_EQ(EntriesOf(BuildOffsetTable(1)), Offsets(upTo2.begin(), upTo2.begin() + 5));
  EXPECT_EQ(EntriesOf(BuildOffsetTable(2)), upTo2);

  // Squared distance 5 follows the 13 entries up to distance 2. The sign of dx changes fastest,
  // then that of dy, and only then do the two parts swap places.
  const Offsets from21 = {{2, 1}, {-2, 1}, {2, -1}, {-2, -1}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}};
  const Offsets entries3 = EntriesOf(BuildOffsetTable(3));
  EXPECT_EQ(Offsets(entries3.begin() + 13, entries3.begin() + 21), from21);
}

// Both 4, 3 and 5, 0 lie at squared distance 25, and the smaller larger part, 4, goes first. Their
// 8 and 4 offsets are the last 12 of the 81.
TEST(OffsetTable, TiesAtFiveTakeFourThreeBeforeFiveZero) {
  const Offsets entries = EntriesOf(BuildOffsetTable(5));
  ASSERT_EQ(entries.size(), 81u);
  const Offsets expected = {{4, 3},  {-4, 3},  {4, -3}, {-4, -3}, {3, 4}, {-3, 4},
                            {3, -4}, {-3, -4}, {5, 0},  {-5, 0},  {0, 5}, {0, -5}};
  // Entries 70..81, counted from 1.
  EXPECT_EQ(Offsets(entries.begin() + 69, entries.end()), expected);
}

// The pair (c, d) behind each entry, in table order, collapsed to one per pair.
std::vector<std::pair<int, int>> PairsOf(const OffsetTable& table) {
  // Only the pair before is compared, so a pair whose offsets did not stand together would be
  // listed twice and fail the comparison. The offset (3, -4) gives the pair (4, 3).
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < table.Count; ++k) {
    int c = std::max(std::abs(table.Dx[k]), std::abs(table.Dy[k]));
    int d = std::min(std::abs(table.Dx[k]), std::abs(table.Dy[k]));
    if (pairs.empty() || pairs.back() != std::make_pair(c, d)) pairs.emplace_back(c, d);
  }
  return pairs;
}

// The 49 pairs account for all 317 entries: 1 for the centre, 4 for each of the 10 pairs with a
// zero and the 7 with equal parts, and 8 for each of the other 31.
TEST(OffsetTable, PairsAtTenComeInTheListedOrder) {
  const std::vector<std::pair<int, int>> expected = {
      {0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}, {4, 0},
      {4, 1}, {3, 3}, {4, 2}, {4, 3}, {5, 0}, {5, 1}, {5, 2}, {4, 4}, {5, 3}, {6, 0},
      {6, 1}, {6, 2}, {5, 4}, {6, 3}, {7, 0}, {5, 5}, {7, 1}, {6, 4}, {7, 2}, {7, 3},
      {6, 5}, {8, 0}, {7, 4}, {8, 1}, {8, 2}, {6, 6}, {8, 3}, {7, 5}, {8, 4}, {9, 0},
      {9, 1}, {7, 6}, {9, 2}, {8, 5}, {9, 3}, {9, 4}, {7, 7}, {8, 6}, {10, 0}};
  EXPECT_EQ(PairsOf(BuildOffsetTable(10)), expected);
}

TEST(OffsetTable, ExpansionOrderWithinAPair) {
  const Offsets entries = EntriesOf(BuildOffsetTable(10));
  // (10, 0) is the last pair: its four offsets close the table.
  const Offsets last = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}};
  EXPECT_EQ(Offsets(entries.end() - 4, entries.end()), last);
  // (8, 6) comes just before it: the larger part in dx first, then in dy.
  const Offsets eightSix = {{8, 6}, {-8, 6}, {8, -6}, {-8, -6}, {6, 8}, {-6, 8}, {6, -8}, {-6, -8}};
  EXPECT_EQ(Offsets(entries.end() - 12, entries.end() - 4), eightSix);
}

// This is what lets one large table serve a smaller distance by reading fewer of its entries. The
// large table must be the longer one, as std::equal takes its length from the small one.
TEST(OffsetTable, EachTableIsAPrefixOfTheNext) {
  const Offsets big = EntriesOf(BuildOffsetTable(200));
  for (int distance : {0, 1, 2, 3, 7, 10, 33, 100, 199}) {
    const Offsets small = EntriesOf(BuildOffsetTable(distance));
    ASSERT_TRUE(std::equal(small.begin(), small.end(), big.begin())) << distance;
  }
}

// Strictly rising also means that no two offsets share a key, so comparing keys settles any tie
// between photons at the same distance.
TEST(OffsetOrderKey, RisesAlongTheTable) {
  const OffsetTable table = BuildOffsetTable(200);
  for (int k = 1; k < table.Count; ++k)
    ASSERT_LT(OffsetOrderKey(table.Dx[k - 1], table.Dy[k - 1]),
              OffsetOrderKey(table.Dx[k], table.Dy[k]))
        << "entries " << k - 1 << " and " << k;
}

}  // namespace
}  // namespace tkv

namespace tkv {
namespace {

TEST(OffsetCountWithin, CountsWhatTheTableHolds) {
  EXPECT_EQ(OffsetCountWithin(-1), 0);
  for (std::int32_t distance = 0; distance <= 200; ++distance)
    ASSERT_EQ(OffsetCountWithin(distance), BuildOffsetTable(distance).Count) << distance;
}

}  // namespace
}  // namespace tkv
