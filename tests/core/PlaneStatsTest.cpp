// The fast statistics pass is the per-pixel rule: StatsOfCounts over any
// number of counts (whole planes, and files that end within a row) equals
// AccumulateCount applied to each count in turn.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "core/PlaneStats.h"

namespace tkv {
namespace {

struct Contents {
  const char* name;
  std::function<std::uint16_t(int index, std::mt19937& random)> count;
};

const Contents kContents[] = {
    {"zeros", [](int, std::mt19937&) -> std::uint16_t { return 0; }},
    {"largest", [](int, std::mt19937&) -> std::uint16_t { return 65535; }},
    {"largest and zero in turn",
     [](int i, std::mt19937&) -> std::uint16_t { return i % 2 ? 65535 : 0; }},
    {"any 16-bit count",
     [](int, std::mt19937& random) { return static_cast<std::uint16_t>(random() >> 16); }},
    {"sparse small counts",
     [](int, std::mt19937& random) {
       return static_cast<std::uint16_t>(random() % 16 == 0 ? 1 + random() % 3 : 0);
     }},
};

TEST(StatsOfCounts, EqualsAccumulateCountOverEachCount) {
  const int lengths[] = {0, 1, 639, 640, 641, 1000, 1280, PlaneSize - 1, PlaneSize};
  std::mt19937 random(7);  // its raw output is the same everywhere
  for (const Contents& contents : kContents) {
    std::vector<std::uint16_t> counts(PlaneSize);
    for (int i = 0; i < PlaneSize; ++i) counts[i] = contents.count(i, random);
    for (int n : lengths) {
      PlaneStats expected;
      for (int i = 0; i < n; ++i) AccumulateCount(expected, counts[i]);
      EXPECT_EQ(StatsOfCounts(counts.data(), n), expected)
          << contents.name << ", " << n << " counts";
    }
  }
}

}  // namespace
}  // namespace tkv
