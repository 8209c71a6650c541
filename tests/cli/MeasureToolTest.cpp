/*
 * Runs tkvtool's measure, histogram and profile commands and compares what they print with text
 * the tests build from the core library's functions. The fixture keeps two generated images in
 * memory and writes the same counts to files, so the tool works from the files and the expected
 * table from memory. Those tables hold whatever the core computes, so the literal headers, rows
 * and messages are what pin the output independently. The failure cases pair arguments with an
 * exit code and a message instead. Every test relies on SetUp having filled the folder first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/DecimalText.h"
#include "core/Histogram.h"
#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"
#include "core/Profile.h"
#include "core/RegionFile.h"
#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

using testing::ExpectToolFails;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolFailureCase;
using testing::ToolRun;

// Seven regions, numbered from 1 in the order they stand here. The "# projection" line counts as
// one although it begins like a comment, and the background circle keeps its place as number 2.
// The last circle spans x and y from -53 to -47, so it covers no pixel.
// PrintsTheCoresNumbersForEveryFileAndRegion has literals that depend on this list, so a region
// added, moved or resized here changes them too.
constexpr const char* Regions =
    "# Region file format: DS9 version 4.1\n"
    "image\n"
    "box(320.5,240.5,100,50,0) # text={spot, bright}\n"
    "circle(100,100,20) # background\n"
    "polygon(10,10,60,15,35,50,20,30)\n"
    "image;box(600,400,31.5,20,33) # text={turned}\n"
    "line(20,400,600,420)\n"
    "# projection(5,5,300,200,4.5)\n"
    "circle(-50,-50,3) # text={outside}\n";

// Adds no newline of its own, so a text brings its line ends with it; the line numbers in the
// expected messages count those.
void WriteText(const std::string& path, const std::string& text) {
  testing::WriteBytes(path, {text.begin(), text.end()});
}

// GoogleTest builds a new fixture for each test, so a test may add files to the folder without
// affecting another.
class MeasureTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both images draw from one generator with a fixed seed, so every run sees the same counts.
    // The second image continues where the first stopped: another draw before it, or a changed
    // order, gives different images.
    std::mt19937_64 random(61);
    *image1 = testing::PoissonImage(0.7, random);
    *image2 = testing::ScatteredPhotons(9000, random);
    // Must come before the file is written, or the file and the plane in memory would differ.
    // 65535 is the largest 16-bit count; the pixel lies in the first box and gives the histogram
    // its last row.
    image1->Set(320, 240, 65535);
    WriteTkvFile(folder.File("one.tkv"), HeaderBlock{}, *image1);
    WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, *image2);
    WriteText(folder.File("regions.reg"), Regions);
  }

  // The CSV the core gives for these files and regions.
  std::string CoreTable(const std::vector<std::pair<std::string, const CountPlane*>>& images,
                        const std::string& regionFile, double confidence = DefaultConfidence) {
    // The header depends on the region set, since a background adds columns. Anything the reader
    // reports about skipped regions is not part of this text; tests that expect such warnings
    // check them on the error output.
    const RegionSet set(ReadRegionFile(regionFile).Regions);
    std::string text =
        FormatTableLine(MeasurementHeader(set.HasBackground()), TableSeparator::Comma);
    // Rows come out file by file, then region by region. Each name goes into the rows as given, so
    // callers pass the very path they gave the tool, in the same order. The planes are only
    // borrowed from the fixture.
    for (const auto& [name, plane] : images) {
      const std::vector<RegionMeasurement> m = set.Measure(*plane, confidence);
      for (const TableRow& row : MeasurementRows(name, set, m))
        text += FormatTableLine(row, TableSeparator::Comma);
    }
    return text;
  }

  TempFolder folder;
  std::unique_ptr<CountPlane> image1 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> image2 = std::make_unique<CountPlane>();
};

TEST_F(MeasureTool, PrintsTheCoresNumbersForEveryFileAndRegion) {
  const ToolRun run = RunTool({"measure", folder.File("one.tkv"), folder.File("two.tkv"),
                               "--regions", folder.File("regions.reg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Nothing may be reported here: all seven regions are of kinds the tool measures, and one that
  // covers no pixels is no cause for a warning.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, CoreTable({{folder.File("one.tkv"), image1.get()},
                                {folder.File("two.tkv"), image2.get()}},
                               folder.File("regions.reg")));
  // The shape of the output on its own: a header with the net columns, then
  // seven regions per file, the background's net fields and the outside
  // region's mean empty.
  const std::string header =
      "file,region,name,shape,pixels,photons,photons_error,nonzero,mean,max,centroid_x,"
      "centroid_y,net,net_error,confidence,photons_lo,photons_hi,background_expected,net_lo,"
      "net_hi,upper_limit,significance,li_ma\n";
  ASSERT_EQ(run.out.substr(0, header.size()), header);
  // One header line and seven rows for each of two files make 15 line ends, which holds as long as
  // no region name contains a newline.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 2 * 7);
  // The circle has no text, so its name field is empty, and it is number 2 even as the background.
  EXPECT_NE(run.out.find("one.tkv,2,,circle,"), std::string::npos);
  // The row of the region outside the image: pixels, photons, their error and nonzero are 0; mean,
  // maximum and both centroid fields are empty; net and its error are 0; then comes the default
  // confidence, and the eight fields from photons_lo to li_ma are empty.
  EXPECT_NE(run.out.find(",0,0,0,0,,,,,0,0,0.6827,,,,,,,,\n"), std::string::npos) << run.out;
  // The comma in the name forces the quotes. The box of 100 by 50 covers 5000 pixels, as its
  // centre at .5 puts the edges between pixels.
  EXPECT_NE(run.out.find("\"spot, bright\",box,5000,"), std::string::npos);
}

// Only net and net_error go when no region is a background. The later columns, background_expected
// and net_lo among them, stay in the header.
TEST_F(MeasureTool, HasNoNetColumnsWithoutABackground) {
  WriteText(folder.File("plain.reg"), "circle(320,240,30)\nbox(10,10,5,5)\n");
  const ToolRun run =
      RunTool({"measure", folder.File("one.tkv"), "--regions", folder.File("plain.reg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, CoreTable({{folder.File("one.tkv"), image1.get()}}, folder.File("plain.reg")));
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "file,region,name,shape,pixels,photons,photons_error,nonzero,mean,max,centroid_x,"
            "centroid_y,confidence,photons_lo,photons_hi,background_expected,net_lo,net_hi,"
            "upper_limit,significance,li_ma");
}

TEST_F(MeasureTool, GivesTheIntervalsAtTheConfidenceAsked) {
  // Beside plain decimals, the list tries a leading blank, a missing leading zero and an exponent.
  for (const char* level : {"0.9", "0.9973", " .5", "1e-3"}) {
    SCOPED_TRACE(level);
    const ToolRun run = RunTool({"measure", folder.File("one.tkv"), "--regions",
                                 folder.File("regions.reg"), "--confidence", level});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The expected table takes its level from the same text. StrToDecimal's result is
    // dereferenced, so a level added to the list must be one it can read.
    EXPECT_EQ(run.out, CoreTable({{folder.File("one.tkv"), image1.get()}},
                                 folder.File("regions.reg"), *StrToDecimal(level)));
  }
  // Text a region file names that a spreadsheet would run is written as text.
  WriteText(folder.File("formula.reg"), "circle(320,240,30) # text={=1+2}\n");
  const ToolRun run =
      RunTool({"measure", folder.File("one.tkv"), "--regions", folder.File("formula.reg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The name is written with an apostrophe in front and in quotes, although it contains no comma.
  EXPECT_NE(run.out.find(",1,\"'=1+2\",circle,"), std::string::npos) << run.out;
}

TEST_F(MeasureTool, MeasuresAShortFileAsFarAsItGoes) {
  std::vector<std::uint8_t> bytes = testing::ReadBytes(folder.File("one.tkv"));
  // Keeps the header and 300 full rows of 640 two-byte counts, 384000 bytes after the header. The
  // cut falls between rows, so the first missing pixel is x=1 of y=301, as the warning must say.
  bytes.resize(TkvHeaderSize + 2 * 640 * 300);
  testing::WriteBytes(folder.File("short.tkv"), bytes);
  auto cut = std::make_unique<CountPlane>(*image1);
  // Missing pixels are expected to count as zero. The turned box and the line lie wholly below the
  // cut, at y near 400, so they check that such regions still get their rows.
  for (int y = 301; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x) cut->Set(x, y, 0);
  const ToolRun run =
      RunTool({"measure", folder.File("short.tkv"), "--regions", folder.File("regions.reg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("file ends early at y=301 x=1"), std::string::npos) << run.err;
  EXPECT_EQ(run.out,
            CoreTable({{folder.File("short.tkv"), cut.get()}}, folder.File("regions.reg")));
}

// The missing file stands in the middle, so the test also shows that the files after a failure are
// measured. The table has one header and no row for the failed file, while the exit code is 1 even
// though two files succeeded.
TEST_F(MeasureTool, AFileThatFailsIsReportedAndTheOthersMeasured) {
  const ToolRun run = RunTool({"measure", folder.File("one.tkv"), folder.File("none.tkv"),
                               folder.File("two.tkv"), "--regions", folder.File("regions.reg")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("none.tkv") +
                         ": File not found\ntkvtool: 1 of 3 files failed\n");
  EXPECT_EQ(run.out, CoreTable({{folder.File("one.tkv"), image1.get()},
                                {folder.File("two.tkv"), image2.get()}},
                               folder.File("regions.reg")));
}

TEST_F(MeasureTool, NamesTheRegionsItSkipsAndMeasuresTheRest) {
  // As DS9 saves by default: physical coordinates, a text label, a panda.
  WriteText(folder.File("ds9.reg"),
            "# Region file format: DS9 version 4.1\nphysical\nellipse(320,240,30,10,45)\n"
            "# text(100,200) text={label}\nannulus(100,100,5,10,20) # background\n"
            "panda(100,300,0,360,4,0,30,1)\n# text(1,2) text={again}\npoint(320,240)\n");
  const ToolRun run =
      RunTool({"measure", folder.File("one.tkv"), "--regions", folder.File("ds9.reg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("ds9.reg") +
                         ": lines 4, 7: skipped 2 text regions, which this program does not "
                         "measure\ntkvtool: " +
                         folder.File("ds9.reg") +
                         ": line 6: skipped a panda region, which this program does not measure\n");
  EXPECT_EQ(run.out, CoreTable({{folder.File("one.tkv"), image1.get()}}, folder.File("ds9.reg")));
  // One line per region of the new kinds, named by the shape table's words.
  for (const char* row : {",1,,ellipse,", ",2,,annulus,", ",3,,annulus,", ",4,,point,"})
    EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
}

TEST_F(MeasureTool, HistogramIsTheCoresCountByCount) {
  const ToolRun run = RunTool({"histogram", folder.File("one.tkv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::int64_t> histogram = CountHistogram(*image1);
  // One entry for each count from 0 to 65535.
  ASSERT_EQ(histogram.size(), 65536u);
  EXPECT_EQ(run.out,
            FormatTable(HistogramHeader(), HistogramRows(histogram), TableSeparator::Comma));
  // The last nine characters are the whole last row with the line ends around it: exactly one
  // pixel, the one set in SetUp, has the count 65535.
  EXPECT_EQ(run.out.substr(run.out.size() - 9), "\n65535,1\n");
}

struct ProfileCase {
  const char* name;
  // Passed to the tool after the image path, in this order.
  std::vector<std::string> options;
  // The start, end and width that the options must be read as. Without --width the expected width
  // is 1.
  LineShape line;
};

// GoogleTest finds this through the type's namespace, so it must stay in the same one. The profile
// cases have no name generator and are numbered, so this is what shows a case's name in a failure.
void PrintTo(const ProfileCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the parameter from WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class ProfileTool : public MeasureTool, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTool, PrintsTheCoresSteps) {
  std::vector<std::string> args = {"profile", folder.File("one.tkv")};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string want = FormatTableLine(ProfileHeader(), TableSeparator::Comma);
  // The profile is computed from the plane in memory and the case's parsed line, so a wrongly read
  // option shows up as different rows.
  for (const ProfileStep& step : LineProfile(*image1, GetParam().line))
    want += FormatTableLine(ProfileRow(step), TableSeparator::Comma);
  EXPECT_EQ(run.out, want);
}

// DecimalNumbers shows that " 010" is ten and not octal eight, that "-5.5e1" is -55, and that a
// line may end outside the image. Diagonal gives the width before the line, and NoLength starts
// and ends on one point, which must still succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTool,
    ::testing::Values(ProfileCase{"Row", {"--line", "1,240,640,240"}, {{1, 240}, {640, 240}, 1}},
                      ProfileCase{"DecimalNumbers",
                                  {"--line", " 010,+32,64.0,-5.5e1", "--width", "2.5"},
                                  {{10, 32}, {64, -55}, 2.5}},
                      ProfileCase{"Diagonal",
                                  {"--width", "5", "--line", "600.25,470,3,0.5"},
                                  {{600.25, 470}, {3, 0.5}, 5}},
                      ProfileCase{"NoLength", {"--line", "5,5,5,5"}, {{5, 5}, {5, 5}, 1}}));

class MeasureToolFailures : public MeasureTool,
                            public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(MeasureToolFailures, SayWhatIsWrongAndPrintNoResult) {
  WriteText(folder.File("fk5.reg"), "# saved elsewhere\nfk5\ncircle(1,2,3)\n");
  WriteText(folder.File("garbage.reg"), "image\ncircle(1,2,3)\nrm -rf /\n");
  testing::WriteBytes(folder.File("binary.reg"), {0x7f, 'E', 'L', 'F', 0, 1, 2});
  WriteText(folder.File("exclusions.reg"), "image\n-circle(1,2,3)\n# text(1,2) text={x}\n");
  ExpectToolFails(folder, GetParam());
}

// Exit code 1 is for input that cannot be used, 2 for a wrong command line. An "@" stands for the
// test's folder, and alone it passes the folder itself. The confidence cases name fk5.reg, which
// would fail with 1 by itself, so their 2 also shows that options are checked before the region
// file is read. /dev/zero never ends, so that case finishes only because reading stops at the size
// limit. Case names become test names and must be unique, of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureToolFailures,
    ::testing::Values(
        ToolFailureCase{"OtherCoordinates",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg"},
                        1,
                        "tkvtool: @fk5.reg: line 2: coordinate system 'fk5' is not supported; "
                        "only image coordinates are read"},
        ToolFailureCase{"Garbage",
                        {"measure", "@one.tkv", "--regions", "@garbage.reg"},
                        1,
                        "tkvtool: @garbage.reg: line 3: 'rm -rf /' is not a region"},
        ToolFailureCase{"Binary",
                        {"measure", "@one.tkv", "--regions", "@binary.reg"},
                        1,
                        "tkvtool: @binary.reg: line 1: not a region file: binary data (byte 0x7f)"},
        ToolFailureCase{"TkvAsRegions",
                        {"measure", "@one.tkv", "--regions", "@one.tkv"},
                        1,
                        "tkvtool: @one.tkv: line 1: not a region file: binary data (byte 0x00)"},
        ToolFailureCase{"EndlessRegions",
                        {"measure", "@one.tkv", "--regions", "/dev/zero"},
                        1,
                        "tkvtool: /dev/zero: not a region file: larger than 8388608 bytes"},
        ToolFailureCase{"ExclusionsAlone",
                        {"measure", "@one.tkv", "--regions", "@exclusions.reg"},
                        1,
                        "tkvtool: @exclusions.reg: line 2: only exclusion regions (\"-\"), and no "
                        "region to exclude their pixels from"},
        ToolFailureCase{"MissingRegions",
                        {"measure", "@one.tkv", "--regions", "@none.reg"},
                        1,
                        "tkvtool: @none.reg: File not found"},
        ToolFailureCase{"RegionsAreAFolder",
                        {"measure", "@one.tkv", "--regions", "@"},
                        1,
                        "tkvtool: @: File access denied"},
        ToolFailureCase{
            "NoRegionsOption", {"measure", "@one.tkv"}, 2, "tkvtool: --regions is required"},
        // Confidence levels: above 0 and below 1, as a decimal number.
        ToolFailureCase{"ConfidenceZero",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "0"},
                        2,
                        "tkvtool: --confidence: '0': a confidence level must be above 0 and "
                        "below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{"ConfidenceOne",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "1"},
                        2,
                        "tkvtool: --confidence: '1': a confidence level must be above 0 and "
                        "below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{"ConfidenceNegative",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "-0.9"},
                        2,
                        "tkvtool: --confidence: '-0.9': a confidence level must be above 0 and "
                        "below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{"ConfidenceAPercentage",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "95"},
                        2,
                        "tkvtool: --confidence: '95': a confidence level must be above 0 and "
                        "below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{"ConfidenceNaN",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "nan"},
                        2,
                        "tkvtool: --confidence: 'nan': a confidence level must be a number "
                        "above 0 and below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{"ConfidenceText",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "high"},
                        2,
                        "tkvtool: --confidence: 'high': a confidence level must be a number "
                        "above 0 and below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{"ConfidencePercentSign",
                        {"measure", "@one.tkv", "--regions", "@fk5.reg", "--confidence", "95%"},
                        2,
                        "tkvtool: --confidence: '95%': a confidence level must be a number "
                        "above 0 and below 1, such as 0.6827 or 0.95"},
        ToolFailureCase{
            "NoImage", {"measure", "--regions", "@fk5.reg"}, 2, "tkvtool: FILE is required"},
        ToolFailureCase{"HistogramOfNothing",
                        {"histogram", "@none.tkv"},
                        1,
                        "tkvtool: @none.tkv: File not found"},
        ToolFailureCase{"ProfileOfAFolder",
                        {"profile", "@", "--line", "1,2,3,4"},
                        1,
                        "tkvtool: @: File access denied"},
        ToolFailureCase{"ThreeNumbers",
                        {"profile", "@one.tkv", "--line", "1,2,3"},
                        2,
                        "tkvtool: --line: '1,2,3' is not four numbers X1,Y1,X2,Y2"},
        ToolFailureCase{"FiveNumbers",
                        {"profile", "@one.tkv", "--line", "1,2,3,4,5"},
                        2,
                        "tkvtool: --line: '1,2,3,4,5' is not four numbers X1,Y1,X2,Y2"},
        ToolFailureCase{"EmptyNumber",
                        {"profile", "@one.tkv", "--line", "1,,3,4"},
                        2,
                        "tkvtool: --line: '' is not a decimal number"},
        ToolFailureCase{"NotANumber",
                        {"profile", "@one.tkv", "--line", "1,2,3,nan"},
                        2,
                        "tkvtool: --line: 'nan' is not a decimal number"},
        ToolFailureCase{"TooFar",
                        {"profile", "@one.tkv", "--line", "1,2,3,1e7"},
                        2,
                        "tkvtool: --line: '1e7' is out of range -1000000..1000000"},
        ToolFailureCase{"NegativeWidth",
                        {"profile", "@one.tkv", "--line", "1,2,3,4", "--width", "-1"},
                        2,
                        "tkvtool: --width: '-1' is out of range 0..1000000"},
        ToolFailureCase{"WidthNotANumber",
                        {"profile", "@one.tkv", "--line", "1,2,3,4", "--width", "wide"},
                        2,
                        "tkvtool: --width: 'wide' is not a decimal number"},
        ToolFailureCase{"NoLine", {"profile", "@one.tkv"}, 2, "tkvtool: --line is required"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
