// The one reader of decimal numbers in text (every option, every number of a
// region file) and the shortest digits that read back as the same double.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/DecimalText.h"

namespace tkv {
namespace {

// Checks the reading of decimal text into doubles and the writing of doubles as text, first with
// tables of chosen cases and then by sending random doubles through both directions. One reading
// case serves accepted and refused text alike: its error field decides whether the test compares
// the value or the message. The same case is put to ReadDecimal and StrToDecimal, so the two
// cannot drift apart unnoticed.
struct DecimalCase {
  const char* text;
  // Refused cases hold 0 here, which the test does not compare.
  double value;            // when read
  DecimalTextError error;  // None when read
  const char* message;     // DecimalTextErrorMessage when refused
};

// GoogleTest finds this by argument lookup and uses it to show the case in a failure; otherwise it
// would print the struct's raw bytes.
void PrintTo(const DecimalCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

constexpr auto None = DecimalTextError::None;
constexpr auto NotDecimal = DecimalTextError::NotDecimal;
constexpr auto TooLarge = DecimalTextError::TooLarge;

class ReadDecimalTable : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimalTable, ReadsDecimalOnlyAndSaysWhyNot) {
  const DecimalCase& c = GetParam();
  const DecimalReading reading = ReadDecimal(c.text);
  EXPECT_EQ(reading.Error, c.error);
  if (c.error == None) {
    // An exact comparison, with no tolerance: the reading must be the very double the compiler
    // makes of the literal.
    EXPECT_EQ(reading.Value, c.value);
    // Since -0 equals 0, the comparison above cannot tell them apart; only the sign bit can.
    EXPECT_FALSE(std::signbit(reading.Value) && reading.Value == 0) << "-0 reads as 0";
    EXPECT_EQ(StrToDecimal(c.text), c.value);
  } else {
    // The short form drops the reason, so both kinds of error come back as an empty optional.
    EXPECT_EQ(StrToDecimal(c.text), std::nullopt);
    EXPECT_EQ(DecimalTextErrorMessage(c.error, c.text), c.message);
  }
}

// Leading spaces are accepted, but a trailing space or a tab is not. Too small a number reads as
// 0, while too large a one is an error. Two cases have an exponent that would fit by itself:
// 100000e304 is 1e309, too large, and 0.00001e-320 is 1e-325, which rounds to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDecimalTable,
    ::testing::Values(
        DecimalCase{"10", 10, None, ""}, DecimalCase{"  -7", -7, None, ""},
        DecimalCase{"010", 10, None, ""}, DecimalCase{"100.5", 100.5, None, ""},
        DecimalCase{"-.25", -0.25, None, ""}, DecimalCase{"2.", 2, None, ""},
        DecimalCase{"+1.5e2", 150, None, ""}, DecimalCase{"1E-3", 0.001, None, ""},
        DecimalCase{" 0.1", 0.1, None, ""}, DecimalCase{"4294967296", 4294967296.0, None, ""},
        DecimalCase{"00012.50", 12.5, None, ""}, DecimalCase{"-0", 0, None, ""},
        DecimalCase{"-0.0e5", 0, None, ""}, DecimalCase{"1e-400", 0, None, ""},
        DecimalCase{"-1e-400", 0, None, ""}, DecimalCase{"0.00001e-320", 0, None, ""},
        DecimalCase{"1e-310", 1e-310, None, ""}, DecimalCase{"1e308", 1e308, None, ""},
        DecimalCase{"1e309", 0, TooLarge, "'1e309' is too large a number"},
        DecimalCase{"-1e999999999999", 0, TooLarge, "'-1e999999999999' is too large a number"},
        DecimalCase{"100000e304", 0, TooLarge, "'100000e304' is too large a number"},
        DecimalCase{"inf", 0, NotDecimal, "'inf' is not a decimal number"},
        DecimalCase{"-Infinity", 0, NotDecimal, "'-Infinity' is not a decimal number"},
        DecimalCase{"nan", 0, NotDecimal, "'nan' is not a decimal number"},
        DecimalCase{"0x10", 0, NotDecimal, "'0x10' is not a decimal number"},
        DecimalCase{"$FF", 0, NotDecimal, "'$FF' is not a decimal number"},
        DecimalCase{"-$10", 0, NotDecimal, "'-$10' is not a decimal number"},
        DecimalCase{"0x1p3", 0, NotDecimal, "'0x1p3' is not a decimal number"},
        DecimalCase{"", 0, NotDecimal, "'' is not a decimal number"},
        DecimalCase{" ", 0, NotDecimal, "' ' is not a decimal number"},
        DecimalCase{".", 0, NotDecimal, "'.' is not a decimal number"},
        DecimalCase{"-", 0, NotDecimal, "'-' is not a decimal number"},
        DecimalCase{"1e", 0, NotDecimal, "'1e' is not a decimal number"},
        DecimalCase{"1e+", 0, NotDecimal, "'1e+' is not a decimal number"},
        DecimalCase{"1.2.3", 0, NotDecimal, "'1.2.3' is not a decimal number"},
        DecimalCase{"1,5", 0, NotDecimal, "'1,5' is not a decimal number"},
        DecimalCase{"5 ", 0, NotDecimal, "'5 ' is not a decimal number"},
        DecimalCase{"\t5", 0, NotDecimal, "'\t5' is not a decimal number"},
        DecimalCase{"--5", 0, NotDecimal, "'--5' is not a decimal number"},
        DecimalCase{"+-5", 0, NotDecimal, "'+-5' is not a decimal number"},
        DecimalCase{"１", 0, NotDecimal, "'１' is not a decimal number"}));

TEST(OutOfRangeMessage, WritesTheRangeWithItsShortestDigits) {
  // The text is quoted as given and the limits are written as DecimalToStr would write them, so
  // 1e6 appears as 1000000. The last case passes "x", which shows that the text is not parsed
  // here.
  EXPECT_EQ(OutOfRangeMessage("201", 0, 200), "'201' is out of range 0..200");
  EXPECT_EQ(OutOfRangeMessage("-2e6", -1e6, 1e6), "'-2e6' is out of range -1000000..1000000");
  EXPECT_EQ(OutOfRangeMessage("x", -2147483648.0, 0.5), "'x' is out of range -2147483648..0.5");
}

struct ShortestCase {
  double value;
  const char* text;
};

class DecimalToStrTable : public ::testing::TestWithParam<ShortestCase> {};

// Whole numbers differ from Python's repr in having no ".0", and negative zero loses its sign.
TEST_P(DecimalToStrTable, GivesTheShortestExactDigitsAsPythonsRepr) {
  EXPECT_EQ(DecimalToStr(GetParam().value), GetParam().text);
}

// The cases sit on both sides of each change of notation: 0.0001 is written plainly and 1e-7 with
// an exponent, 9999999999999998 plainly and 1e16 with an exponent. 7/3 needs all 17 digits, and
// 5e-324 and 1.797...e308 are the smallest and largest positive doubles.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalToStrTable,
    ::testing::Values(ShortestCase{0.0, "0"}, ShortestCase{-0.0, "0"}, ShortestCase{42.0, "42"},
                      ShortestCase{-320.5, "-320.5"}, ShortestCase{0.1, "0.1"},
                      ShortestCase{7.0 / 3.0, "2.3333333333333335"},
                      ShortestCase{20132352000.0, "20132352000"}, ShortestCase{1e-7, "1e-07"},
                      ShortestCase{-1.5e-5, "-1.5e-05"}, ShortestCase{0.0001, "0.0001"},
                      ShortestCase{0.00012345, "0.00012345"}, ShortestCase{1e6, "1000000"},
                      ShortestCase{123.0e13, "1230000000000000"},
                      ShortestCase{9999999999999998.0, "9999999999999998"},
                      ShortestCase{1e16, "1e+16"},
                      ShortestCase{-1.2345678901234568e+17, "-1.2345678901234568e+17"},
                      ShortestCase{5e-324, "5e-324"},
                      ShortestCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                      ShortestCase{6559.0 / 400.0, "16.3975"},
                      ShortestCase{std::numeric_limits<double>::infinity(), "inf"},
                      ShortestCase{-std::numeric_limits<double>::infinity(), "-inf"},
                      ShortestCase{std::numeric_limits<double>::quiet_NaN(), "nan"}));

// Every finite double written by DecimalToStr is read back by ReadDecimal
// (and by from_chars) as exactly itself.
TEST(DecimalToStr, ReadsBackAsTheSameDouble) {
  std::mt19937_64 random(51);
  for (int i = 0; i < 100000; ++i) {
    double value;
    // Random bits rather than a random number in a range: this spreads the values over all
    // exponents and both signs, including very small and very large ones.
    const std::uint64_t bits = random();
    // Copying the bytes is the defined way to view these bits as a double; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    // Infinity and NaN are written as words that ReadDecimal refuses, and NaN does not even equal
    // itself. About 1 pattern in 2048 is skipped.
    if (!std::isfinite(value)) continue;
    const std::string text = DecimalToStr(value);
    double back = 0;
    // The error code is not looked at: if parsing failed, back would stay 0 and differ from any
    // non-zero value.
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(back, value) << text;
    // An empty optional equals no double, so a refused text fails here as well as a wrong value.
    ASSERT_EQ(StrToDecimal(text), value == 0 ? 0.0 : value) << text;
  }
}

}  // namespace
}  // namespace tkv
