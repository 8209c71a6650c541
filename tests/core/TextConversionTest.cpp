/*
 * Checks the conversions between text and numbers against fixed examples. Parsing is driven by a
 * table in which a missing value stands for refused text, while the two formatting functions are
 * compared with literal strings. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/TextConversion.h"

namespace tkv {
namespace {

struct ParseCase {
  const char* text;
  std::optional<std::int32_t> value;
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class StrToIntTable : public ::testing::TestWithParam<ParseCase> {};

// The text is streamed in quotes so that blanks at either end show in a failure.
TEST_P(StrToIntTable, ParsesOrFails) {
  EXPECT_EQ(StrToInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Hexadecimal fills 32 bits, so $FFFFFFFF is -1, whereas decimal 2147483648 is refused. Leading
// spaces pass; a trailing space or a leading tab does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToIntTable,
    ::testing::Values(
        ParseCase{"10", 10}, ParseCase{"0", 0}, ParseCase{"200", 200}, ParseCase{"  7", 7},
        ParseCase{"+5", 5}, ParseCase{"-3", -3}, ParseCase{"  -0012", -12}, ParseCase{"$1F", 31},
        ParseCase{"0x1f", 31}, ParseCase{"0XFF", 255}, ParseCase{"-$10", -16},
        ParseCase{"$FFFFFFFF", -1}, ParseCase{"2147483647", 2147483647},
        ParseCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
        ParseCase{"2147483648", std::nullopt}, ParseCase{"-2147483649", std::nullopt},
        ParseCase{"99999999999999999999", std::nullopt}, ParseCase{"$100000000", std::nullopt},
        ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt}, ParseCase{"-", std::nullopt},
        ParseCase{"$", std::nullopt}, ParseCase{"0x", std::nullopt}, ParseCase{"abc", std::nullopt},
        ParseCase{"1.5", std::nullopt}, ParseCase{"10 ", std::nullopt},
        ParseCase{"1e3", std::nullopt}, ParseCase{"\t5", std::nullopt},
        ParseCase{"+-5", std::nullopt}, ParseCase{"１０", std::nullopt}));

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(307200), "307200");
  EXPECT_EQ(IntToStr(20132352000), "20132352000");
}

// Fifteen digits still print plainly; 1e15 needs sixteen and switches to an exponent, written
// without a plus sign.
TEST(FloatToStr, GeneralFormatWith15Digits) {
  EXPECT_EQ(FloatToStr(0.0), "0");
  EXPECT_EQ(FloatToStr(4464.0), "4464");
  EXPECT_EQ(FloatToStr(20132352000.0), "20132352000");
  EXPECT_EQ(FloatToStr(999999999999999.0), "999999999999999");
  EXPECT_EQ(FloatToStr(1e15), "1E15");
  EXPECT_EQ(FloatToStr(0.5), "0.5");
  EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
}

}  // namespace
}  // namespace tkv
