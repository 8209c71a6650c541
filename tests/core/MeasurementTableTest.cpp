/*
 * Checks the text that measurements become when they are written as comma- or tab-separated
 * tables. Single fields go through FormatField, or through FieldText for plain display; whole
 * lines are built as a header or row of fields and joined by FormatTableLine. Expected lines are
 * literal text, except where a Poisson value is taken from the function that computes it, so a
 * column that moves or is filled from another function shows up. The Poisson test runs the longer
 * path: photons set in a plane, RegionSet::Measure, MeasurementRows, then a lookup by column name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/DecimalText.h"
#include "core/ImageCoordinates.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"

namespace tkv {
namespace {

struct FieldCase {
  const char* name;
  TableField field;
  const char* comma;
  const char* tab;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase. Failures then print the case's name instead of the bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

class Fields : public ::testing::TestWithParam<FieldCase> {};

// The same field is written with both separators, because quoting depends on the separator: a,b
// needs quotes in a comma table and none in a tab table.
TEST_P(Fields, AreWrittenAsSpreadsheetsReadThem) {
  EXPECT_EQ(FormatField(GetParam().field, TableSeparator::Comma), GetParam().comma);
  EXPECT_EQ(FormatField(GetParam().field, TableSeparator::Tab), GetParam().tab);
}

// A quote inside a field is doubled and the field is quoted. Text that begins like a formula also
// gets a leading apostrophe. That guard goes by type as well as by first character: the text -2+3
// gets it, while the numbers -5 and -0.25 stay bare so that a spreadsheet can still calculate with
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fields,
    ::testing::Values(
        FieldCase{"Nothing", std::monostate{}, "", ""},
        FieldCase{"Whole", std::int64_t{-20132352000}, "-20132352000", "-20132352000"},
        FieldCase{"Fraction", 0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        FieldCase{"WholeDouble", 300.0, "300", "300"},
        FieldCase{"PlainText", std::string("星"), "星", "星"},
        FieldCase{"Comma", std::string("a,b"), "\"a,b\"", "a,b"},
        FieldCase{"Tab", std::string("a\tb"), "a\tb", "\"a\tb\""},
        FieldCase{"Quote", std::string("say \"x\""), "\"say \"\"x\"\"\"", "\"say \"\"x\"\"\""},
        FieldCase{"LineBreak", std::string("a\nb"), "\"a\nb\"", "\"a\nb\""},
        // Text a spreadsheet would run as a formula stays text (OWASP).
        FieldCase{"Equals", std::string("=1+2"), "\"'=1+2\"", "\"'=1+2\""},
        FieldCase{"Plus", std::string("+A1"), "\"'+A1\"", "\"'+A1\""},
        FieldCase{"Minus", std::string("-2+3"), "\"'-2+3\"", "\"'-2+3\""},
        FieldCase{"At", std::string("@SUM(A1)"), "\"'@SUM(A1)\"", "\"'@SUM(A1)\""},
        FieldCase{"LeadingTab", std::string("\t=1"), "\"'\t=1\"", "\"'\t=1\""},
        FieldCase{"LeadingCr", std::string("\r=1"), "\"'\r=1\"", "\"'\r=1\""},
        FieldCase{"FormulaWithQuote", std::string("=HYPERLINK(\"x\")"),
                  "\"'=HYPERLINK(\"\"x\"\")\"", "\"'=HYPERLINK(\"\"x\"\")\""},
        FieldCase{"EqualsInside", std::string("a=b"), "a=b", "a=b"},
        FieldCase{"NegativeNumber", std::int64_t{-5}, "-5", "-5"},
        FieldCase{"NegativeFraction", -0.25, "-0.25", "-0.25"},
        FieldCase{"NotApplicable", std::string("n/a"), "n/a", "n/a"}));

// A plain TEST can share the name Fields with the fixture because the instantiated cases run under
// the suite name Cases/Fields. FieldText adds neither quotes nor apostrophe, even to text that
// FormatField would guard.
TEST(Fields, ShowPlainlyInTheWindow) {
  EXPECT_EQ(FieldText(std::string("=1+2")), "=1+2");
  EXPECT_EQ(FieldText(std::string("a,b")), "a,b");
  EXPECT_EQ(FieldText(std::int64_t{-3}), "-3");
  EXPECT_EQ(FieldText(0.5), "0.5");
  EXPECT_EQ(FieldText(std::monostate{}), "");
}

// The tail shared by both header forms. With a background, net and net_error go in before it,
// after centroid_y.
constexpr const char* kEstimateColumns =
    "confidence,photons_lo,photons_hi,background_expected,net_lo,net_hi,upper_limit,"
    "significance,li_ma";

TEST(MeasurementTable, RowsInTheOrderOfTheHeader) {
  EXPECT_EQ(FormatTableLine(MeasurementHeader(false), TableSeparator::Comma),
            std::string("file,region,name,shape,pixels,photons,photons_error,nonzero,mean,max,"
                        "centroid_x,centroid_y,") +
                kEstimateColumns + "\n");
  EXPECT_EQ(FormatTableLine(MeasurementHeader(true), TableSeparator::Tab),
            "file\tregion\tname\tshape\tpixels\tphotons\tphotons_error\tnonzero\tmean\tmax\t"
            "centroid_x\tcentroid_y\tnet\tnet_error\tconfidence\tphotons_lo\tphotons_hi\t"
            "background_expected\tnet_lo\tnet_hi\tupper_limit\tsignificance\tli_ma\n");

  // The values are set by hand, not measured. A net of -1.25 does not follow from 7 photons over
  // an expected 0.25, so finding it in the row shows that the stored net is written and not worked
  // out again.
  RegionMeasurement m;
  m.Values.Pixels = 3, m.Values.Photons = 7, m.Values.PhotonsError = std::sqrt(7.0);
  m.Values.NonZero = 2, m.Values.Mean = 7.0 / 3, m.Values.Max = 5;
  m.Values.CentroidX = 10.5, m.Values.CentroidY = 2;
  m.Net = NetSignal{-1.25, 3};
  m.Background = PixelCounts{5, 60};
  m.Confidence = 0.9;
  const Region region{LineShape{}, "a,b"};
  // b = 5 * 3 / 60 = 0.25; five background photons are too few for Li & Ma.
  const CountInterval photons = PoissonInterval(7, 0.9), net = KbnInterval(7, 0.25, 0.9);
  EXPECT_EQ(FormatTableLine(MeasurementRow("x.tkv", 4, region, m, true), TableSeparator::Comma),
            "x.tkv,4,\"a,b\",line,3,7,2.6457513110645907,2,2.3333333333333335,5,10.5,2,-1.25,3,"
            "0.9," +
                DecimalToStr(photons.Lower) + "," + DecimalToStr(photons.Upper) + ",0.25," +
                DecimalToStr(net.Lower) + "," + DecimalToStr(net.Upper) + ",," +
                DecimalToStr(PoissonSignificance(7, 0.25)) + ",n/a\n");
  // The background region itself: empty net fields; an empty region: no mean,
  // largest count, centroid or interval.
  const RegionMeasurement empty;
  // A default measurement keeps its columns: six empty fields from mean to net_error, the default
  // level 0.6827, then eight empty fields. Dropping an empty field would shift the later values
  // under the wrong headings.
  EXPECT_EQ(FormatTableLine(MeasurementRow("Image 1", 1, Region{CircleShape{}}, empty, true),
                            TableSeparator::Tab),
            "Image 1\t1\t\tcircle\t0\t0\t0\t0\t\t\t\t\t\t\t0.6827\t\t\t\t\t\t\t\t\n");
  EXPECT_EQ(FormatTableLine(MeasurementRow("f", 1, Region{BoxShape{}}, empty, false),
                            TableSeparator::Comma),
            "f,1,,box,0,0,0,0,,,,,0.6827,,,,,,,,\n");
}

// The Poisson columns of a region measured on a built image, each against the
// function that defines it: no background, N = 0, b = 0, an upper limit, and
// Li & Ma below and above its 10 counts.
TEST(MeasurementTable, PoissonColumnsApplyWhereTheyMeanSomething) {
  CountPlane plane;
  // Source 1: 4 x 4 box at x 1..4, y 1..4 holding 12 photons; source 2:
  // 4 x 4 at x 11..14, empty; background: 8 x 8 at x 21..28 holding 16.
  for (int i = 0; i < 12; ++i) plane.Set(1 + i % 4, PlaneRowOfImageY(1 + i / 4), 1);
  for (int i = 0; i < 16; ++i) plane.Set(21 + i % 8, PlaneRowOfImageY(1 + i / 8), 1);
  // A box of side 4 centred on 2.5 runs from 0.5 to 4.5 and so holds the pixel centres 1 to 4, 16
  // pixels. The sky box holds 64.
  const RegionSet withBackground({Region(BoxShape{{2.5, 2.5}, 4, 4, 0}, "bright"),
                                  Region(BoxShape{{12.5, 2.5}, 4, 4, 0}, "dark"),
                                  Region(BoxShape{{24.5, 4.5}, 8, 8, 0}, "sky", true)});
  const std::vector<RegionMeasurement> measured = withBackground.Measure(plane, 0.95);
  const std::vector<TableRow> rows = MeasurementRows("f", withBackground, measured);
  const TableRow header = MeasurementHeader(true);
  // Looks a value up by its heading, which ties the order of the header to the order of the rows.
  auto cell = [&](std::size_t row, const std::string& column) {
    for (std::size_t c = 0; c < header.size(); ++c)
      if (std::get<std::string>(header[c]) == column)
        return FormatField(rows[row][c], TableSeparator::Comma);
    // Without this failure a misspelt column would return an empty string and satisfy the checks
    // that expect an empty cell.
    ADD_FAILURE() << column;
    return std::string();
  };
  auto text = [](double v) { return DecimalToStr(v); };
  // b = 16 * 16 / 64 = 4.
  EXPECT_EQ(cell(0, "confidence"), "0.95");
  EXPECT_EQ(cell(0, "photons_lo"), text(PoissonInterval(12, 0.95).Lower));
  EXPECT_EQ(cell(0, "background_expected"), "4");
  EXPECT_EQ(cell(0, "net_lo"), text(KbnInterval(12, 4, 0.95).Lower));
  // Makes sure the source lies clear of zero; otherwise the empty upper_limit expected next would
  // be the wrong expectation.
  EXPECT_NE(cell(0, "net_lo"), "0");
  EXPECT_EQ(cell(0, "upper_limit"), "");
  EXPECT_EQ(cell(0, "significance"), text(PoissonSignificance(12, 4)));
  // The factor 0.25 is the ratio of areas, 16 / 64 pixels.
  EXPECT_EQ(cell(0, "li_ma"), text(*LiMaSignificance(12, 16, 0.25)));
  // N = 0: Garwood from 0, KBN an upper limit, no significance, Li & Ma n/a.
  EXPECT_EQ(cell(1, "photons_lo"), "0");
  EXPECT_EQ(cell(1, "photons_hi"), text(PoissonInterval(0, 0.95).Upper));
  EXPECT_EQ(cell(1, "net_lo"), "0");
  EXPECT_EQ(cell(1, "upper_limit"), cell(1, "net_hi"));
  EXPECT_EQ(cell(1, "upper_limit"), text(KbnInterval(0, 4, 0.95).Upper));
  EXPECT_EQ(cell(1, "significance"), "0");
  // "n/a" marks a background with too few counts for the formula, whereas an empty cell, as for
  // the sky region below, means there is no background to compare with.
  EXPECT_EQ(cell(1, "li_ma"), "n/a");
  // The background itself: Garwood's interval only.
  EXPECT_EQ(cell(2, "photons_hi"), text(PoissonInterval(16, 0.95).Upper));
  for (const char* column :
       {"background_expected", "net_lo", "net_hi", "upper_limit", "significance", "li_ma"})
    EXPECT_EQ(cell(2, column), "") << column;

  // b = 0: an empty background makes every photon significant.
  CountPlane quiet;
  quiet.Set(1, PlaneRowOfImageY(1), 2);
  const RegionSet emptySky(
      {Region(BoxShape{{2.5, 2.5}, 4, 4, 0}), Region(BoxShape{{24.5, 4.5}, 8, 8, 0}, "", true)});
  const std::vector<TableRow> quietRows =
      MeasurementRows("q", emptySky, emptySky.Measure(quiet, DefaultConfidence));
  const std::string line = FormatTableLine(quietRows[0], TableSeparator::Comma);
  // Comparing the end of the line is enough to fix the last columns: expected background 0, the
  // two net limits, no upper limit, infinite significance and no Li & Ma value.
  EXPECT_TRUE(line.ends_with(",0," + text(KbnInterval(2, 0, DefaultConfidence).Lower) + "," +
                             text(KbnInterval(2, 0, DefaultConfidence).Upper) + ",,inf,n/a\n"))
      << line;

  // No background region: the background's columns are all empty.
  const RegionSet alone({Region(BoxShape{{2.5, 2.5}, 4, 4, 0})});
  const std::string aloneLine =
      FormatTableLine(MeasurementRows("a", alone, alone.Measure(plane, DefaultConfidence))[0],
                      TableSeparator::Comma);
  // The interval of the 12 photons needs no background and stays; the six columns after it are
  // empty.
  EXPECT_TRUE(aloneLine.ends_with(",0.6827," + text(PoissonInterval(12, 0.6827).Lower) + "," +
                                  text(PoissonInterval(12, 0.6827).Upper) + ",,,,,,\n"))
      << aloneLine;
}

TEST(MeasurementTable, MeasuringRefusesABadConfidenceLevel) {
  const RegionSet set({Region(BoxShape{{2.5, 2.5}, 4, 4, 0})});
  const CountPlane plane;
  // Both ends of the range are refused. NaN is listed because it compares false with everything,
  // so a test for "too low or too high" alone would let it through.
  for (double level : {0.0, 1.0, -0.1, 1.1, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(set.Measure(plane, level), std::invalid_argument) << level;
}

TEST(MeasurementTable, OtherTables) {
  // The index is the count and the element is the number of pixels with it. Counts that no pixel
  // has keep their row, as "1,0" shows.
  const std::vector<std::int64_t> histogram = {5, 0, 2};
  EXPECT_EQ(FormatTable(HistogramHeader(), HistogramRows(histogram), TableSeparator::Comma),
            "count,pixels\n0,5\n1,0\n2,2\n");
  ProfileStep step;
  step.Distance = 3, step.Centre = {10.5, 7}, step.Pixels = 2, step.Photons = 5, step.Mean = 2.5;
  EXPECT_EQ(FormatTableLine(ProfileHeader(), TableSeparator::Comma),
            "distance,x,y,pixels,photons,mean\n");
  EXPECT_EQ(FormatTableLine(ProfileRow(step), TableSeparator::Comma), "3,10.5,7,2,5,2.5\n");
  // The missing last value still leaves its separator, so the line ends in a comma.
  ImageComparison comparison{-4, std::sqrt(10.0), std::nullopt};
  EXPECT_EQ(FormatTableLine(ComparisonRow(2, Region{CircleShape{}, "s"}, comparison),
                            TableSeparator::Comma),
            "2,s,circle,-4,3.1622776601683795,\n");
  // The first number is the position of the first element; later rows count up from it, here 100
  // and 101.
  Projection columns{100, {4, 5}, {1, 2}};
  EXPECT_EQ(FormatTable(ProjectionHeader("x"), ProjectionRows(columns), TableSeparator::Tab),
            "x\tphotons\tpixels\n100\t4\t1\n101\t5\t2\n");
}

}  // namespace
}  // namespace tkv
