#include <gtest/gtest.h>

#include <cmath>

#include "core/MeasurementTable.h"

namespace tkv {
namespace {

struct FieldCase {
  const char* name;
  TableField field;
  const char* comma;
  const char* tab;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, AreWrittenAsSpreadsheetsReadThem) {
  EXPECT_EQ(FormatField(GetParam().field, TableSeparator::Comma), GetParam().comma);
  EXPECT_EQ(FormatField(GetParam().field, TableSeparator::Tab), GetParam().tab);
}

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
        FieldCase{"LineBreak", std::string("a\nb"), "\"a\nb\"", "\"a\nb\""}));

TEST(MeasurementTable, RowsInTheOrderOfTheHeader) {
  EXPECT_EQ(FormatTableLine(MeasurementHeader(false), TableSeparator::Comma),
            "file,region,name,shape,pixels,photons,photons_error,nonzero,mean,max,centroid_x,"
            "centroid_y\n");
  EXPECT_EQ(FormatTableLine(MeasurementHeader(true), TableSeparator::Tab),
            "file\tregion\tname\tshape\tpixels\tphotons\tphotons_error\tnonzero\tmean\tmax\t"
            "centroid_x\tcentroid_y\tnet\tnet_error\n");

  RegionMeasurement m;
  m.Values.Pixels = 3, m.Values.Photons = 7, m.Values.PhotonsError = std::sqrt(7.0);
  m.Values.NonZero = 2, m.Values.Mean = 7.0 / 3, m.Values.Max = 5;
  m.Values.CentroidX = 10.5, m.Values.CentroidY = 2;
  m.Net = NetSignal{-1.25, 3};
  const Region region{LineShape{}, "a,b"};
  EXPECT_EQ(FormatTableLine(MeasurementRow("x.tkv", 4, region, m, true), TableSeparator::Comma),
            "x.tkv,4,\"a,b\",line,3,7,2.6457513110645907,2,2.3333333333333335,5,10.5,2,-1.25,3\n");
  // The background region itself: empty net fields; an empty region: no mean,
  // largest count or centroid.
  const RegionMeasurement empty;
  EXPECT_EQ(FormatTableLine(MeasurementRow("Image 1", 1, Region{CircleShape{}}, empty, true),
                            TableSeparator::Tab),
            "Image 1\t1\t\tcircle\t0\t0\t0\t0\t\t\t\t\t\t\n");
  EXPECT_EQ(FormatTableLine(MeasurementRow("f", 1, Region{BoxShape{}}, empty, false),
                            TableSeparator::Comma),
            "f,1,,box,0,0,0,0,,,,\n");
}

TEST(MeasurementTable, OtherTables) {
  const std::vector<std::int64_t> histogram = {5, 0, 2};
  EXPECT_EQ(FormatTable(HistogramHeader(), HistogramRows(histogram), TableSeparator::Comma),
            "count,pixels\n0,5\n1,0\n2,2\n");
  ProfileStep step;
  step.Distance = 3, step.Centre = {10.5, 7}, step.Pixels = 2, step.Photons = 5, step.Mean = 2.5;
  EXPECT_EQ(FormatTableLine(ProfileHeader(), TableSeparator::Comma),
            "distance,x,y,pixels,photons,mean\n");
  EXPECT_EQ(FormatTableLine(ProfileRow(step), TableSeparator::Comma), "3,10.5,7,2,5,2.5\n");
  ImageComparison comparison{-4, std::sqrt(10.0), std::nullopt};
  EXPECT_EQ(FormatTableLine(ComparisonRow(2, Region{CircleShape{}, "s"}, comparison),
                            TableSeparator::Comma),
            "2,s,circle,-4,3.1622776601683795,\n");
  Projection columns{100, {4, 5}, {1, 2}};
  EXPECT_EQ(FormatTable(ProjectionHeader("x"), ProjectionRows(columns), TableSeparator::Tab),
            "x\tphotons\tpixels\n100\t4\t1\n101\t5\t2\n");
}

}  // namespace
}  // namespace tkv
