// The exp behind the synthetic images: the same bits everywhere, and as close
// to e^x as the maths library's own.

#include <gtest/gtest.h>

#include <cmath>

#include "core/SyntheticImage.h"

namespace tkv {
namespace {

// How many representable doubles lie between a and b.
double UnitsApart(double a, double b) {
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), HUGE_VAL) - std::fabs(b));
}

TEST(PortableExp, IsWithinOneUnitOfTheLibrarysExp) {
  // The library's exp is within about half a unit of e^x, so this bounds
  // PortableExp at about one and a half.
  SplitMix64 random(17);
  for (int i = 0; i < 200000; ++i) {
    // The synthetic images use -25..0; the whole finite range is checked too.
    const double x = i % 2 ? -25.0 * random.NextUnit() : -745.0 + 1454.0 * random.NextUnit();
    ASSERT_LE(UnitsApart(PortableExp(x), std::exp(x)), 1.0) << "x = " << x;
  }
}

TEST(PortableExp, EdgesOfItsRange) {
  struct Case {
    double x, expected;
  };
  for (const Case& c : {Case{0.0, 1.0}, Case{-0.0, 1.0}, Case{-746.0, 0.0}, Case{710.0, HUGE_VAL},
                        Case{-HUGE_VAL, 0.0}, Case{HUGE_VAL, HUGE_VAL}})
    EXPECT_EQ(PortableExp(c.x), c.expected) << c.x;
  EXPECT_TRUE(std::isnan(PortableExp(std::nan(""))));
  // Near the ends of the finite range the result is subnormal or near the
  // largest double, and still right.
  for (double x : {-745.0, -740.0, -709.0, 709.0, 709.7})
    EXPECT_LE(UnitsApart(PortableExp(x), std::exp(x)), 1.0) << x;
}

}  // namespace
}  // namespace tkv
