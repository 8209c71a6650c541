// tkvtool measure --work: the images and regions a work file names, measured
// as the window's tables give them; images missing or changed since the work
// was saved are named and the rest measured.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/RegionFile.h"
#include "core/TkvFile.h"
#include "core/WorkFile.h"
#include "core/WorkImageCheck.h"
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

// Saves two random images and a work file that names them in a temporary folder, runs the tool's
// measure command on that work, and compares its exit code, error text and printed tables with
// tables built directly from the core's measuring functions. The order in SetUp matters: the
// images are written first, then described by hash, and the work is saved last. The planes and the
// work stay in memory, so Expected can still build its tables after a test has changed or removed
// the files. The failure cases reuse this folder and add work files that must be refused.
class WorkMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed repeats the same sequence on every run. Both images draw from this one
    // generator, so changing the first call's draws also changes the second image.
    std::mt19937_64 random(26);
    *image1 = testing::PoissonImage(0.7, random);
    *image2 = testing::ScatteredPhotons(9000, random);
    // Both files must be on disk before the descriptions below, which take their hashes from them.
    WriteTkvFile(folder.File("one.tkv"), HeaderBlock{}, *image1);
    WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, *image2);
    // Image 1 by its absolute path, Image 2 relative to the work file; numbers
    // with gaps, as deletions leave them, and a hidden region.
    work.Images[0] = DescribeWorkImage(folder.File("one.tkv"));
    // The description is used for its hash alone; its path is dropped for the bare file name.
    work.Images[1] = WorkImage{"two.tkv", DescribeWorkImage(folder.File("two.tkv")).Sha256};
    // The comma in the first name forces quotes around it in the comma-separated output, and the
    // polygon has no name, so its name field must come out empty.
    work.Regions = {{3, Region(CircleShape{{320, 240}, 25}, "spot, bright"), false},
                    {8, Region(BoxShape{{100, 380}, 60, 40, 0}, "sky", true), false},
                    {11, Region(PolygonShape{{{10, 10}, {60, 15}, {35, 50}}}), true}};
    // One past the highest number in use, 11, not the count of regions plus one.
    work.NextRegionNumber = 12;
    WriteWorkFile(folder.File("work.json"), work);
  }

  // The tables the work should give, made from the core's rows one by one.
  std::string Expected(bool withImage1, bool withImage2) const {
    // Splits the work's regions into two lists with matching indexes: entry i of regions, numbers,
    // m1 and m2 is the same region. The hidden flag is not consulted, so region 11 gets rows like
    // the others.
    std::vector<Region> regions;
    std::vector<std::size_t> numbers;
    for (const NumberedRegion& entry : work.Regions) {
      regions.push_back(entry.Value);
      numbers.push_back(entry.Number);
    }
    const RegionSet set(regions);
    // Both planes are measured whatever the arguments say; the flags only decide which rows are
    // added below.
    const std::vector<RegionMeasurement> m1 = set.Measure(*image1), m2 = set.Measure(*image2);
    std::vector<TableRow> rows, comparisons;
    // A false flag ends the loop before its first turn, so an image left out adds no rows while
    // the table keeps its header.
    for (std::size_t i = 0; withImage1 && i < regions.size(); ++i)
      rows.push_back(MeasurementRow("Image 1 \u2014 one.tkv", numbers[i], regions[i], m1[i], true));
    for (std::size_t i = 0; withImage2 && i < regions.size(); ++i)
      rows.push_back(MeasurementRow("Image 2 \u2014 two.tkv", numbers[i], regions[i], m2[i], true));
    // A comparison needs both images; with either one left out, the second table is its header
    // alone.
    for (std::size_t i = 0; withImage1 && withImage2 && i < regions.size(); ++i)
      comparisons.push_back(ComparisonRow(numbers[i], regions[i],
                                          CompareImages(m1[i].Values, m2[i].Values, std::nullopt)));
    // The lone newline makes the blank line between the two tables.
    return FormatTable(MeasurementHeader(true), rows, TableSeparator::Comma) + "\n" +
           FormatTable(ComparisonHeader(), comparisons, TableSeparator::Comma);
  }

  TempFolder folder;
  std::unique_ptr<CountPlane> image1 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> image2 = std::make_unique<CountPlane>();
  WorkFile work;
};

TEST_F(WorkMeasure, PrintsBothTablesWithTheRegionsOwnNumbers) {
  const ToolRun run = RunTool({"measure", "--work", folder.File("work.json")});
  // Stops here if the tool failed and shows its error text, as comparing tables would then say
  // nothing useful.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Expected is itself built with the core's row and table functions, so a wrong format there
  // could appear on both sides. The literal texts below do not depend on those functions.
  EXPECT_EQ(run.out, Expected(true, true));
  // Read as a person would: the images named by their files, the numbers of
  // the work, the hidden region too.
  EXPECT_NE(run.out.find("\nImage 1 \u2014 one.tkv,3,\"spot, bright\",circle,"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nImage 2 \u2014 two.tkv,11,,polygon,"), std::string::npos);
  EXPECT_NE(run.out.find("\n\nregion,name,shape,image1_minus_image2,"), std::string::npos);
  // A line that begins with the region number belongs to the comparison table; measurement rows
  // begin with the image's name.
  EXPECT_NE(run.out.find("\n8,sky,box,"), std::string::npos);
  // Every row carries one of the work's numbers, none counted from 1.
  std::istringstream lines(run.out);
  // A multiset keeps repeats, so a number printed for only one of the two images would be noticed.
  std::multiset<std::string> numbers;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("Image ")) {
      // The number lies between the first two commas: "Image 1 — one.tkv,3,..." gives "3". The
      // comma inside "spot, bright" comes later and does no harm.
      const std::size_t from = line.find(',') + 1;
      numbers.insert(line.substr(from, line.find(',', from) - from));
    }
  EXPECT_EQ(numbers, (std::multiset<std::string>{"3", "3", "8", "8", "11", "11"}));
}

TEST_F(WorkMeasure, NamesAChangedOrMissingImageAndMeasuresTheRest) {
  // Only the image is written again. The work file keeps the hash of the earlier bytes, which is
  // how the tool can tell that the image changed.
  image2->Set(1, 1, 7);
  WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, *image2);
  ToolRun run = RunTool({"measure", "--work", folder.File("work.json")});
  // The exit code is 1 even though Image 1 is measured and printed: a partial result still counts
  // as a failure.
  EXPECT_EQ(run.exitCode, 1);
  // The message gives the full path, although the work names this image only as "two.tkv".
  EXPECT_EQ(run.err,
            "tkvtool: " + folder.File("two.tkv") + ": Image 2 changed since the work was saved\n");
  EXPECT_EQ(run.out, Expected(true, false));

  std::filesystem::remove(folder.File("one.tkv"));
  run = RunTool({"measure", "--work", folder.File("work.json")});
  EXPECT_EQ(run.exitCode, 1);
  // Each unusable image gets its own line, in the order of the work, and both tables shrink to
  // their headers.
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("one.tkv") + ": Image 1 missing\ntkvtool: " +
                         folder.File("two.tkv") + ": Image 2 changed since the work was saved\n");
  EXPECT_EQ(run.out, Expected(false, false));
}

// Inherits SetUp, so the @work.json and @one.tkv that some cases name really exist.
class WorkMeasureFailures : public WorkMeasure,
                            public ::testing::WithParamInterface<ToolFailureCase> {};

// The cases write @ where the temporary folder's path belongs, since that path is known only when
// the test runs; the folder is therefore passed along with the case.
TEST_P(WorkMeasureFailures, SayWhatIsWrongAndPrintNoResult) {
  testing::WriteBytes(folder.File("text.json"), {'h', 'i'});
  // The format name is the right one, so the version is the only reason to refuse this file.
  const std::string newer = R"({"format": "tkvimageviewer-work", "version": 2})";
  testing::WriteBytes(folder.File("newer.json"), {newer.begin(), newer.end()});
  ExpectToolFails(folder, GetParam());
}

// Exit code 1 marks a work file that cannot be used, 2 a command line that combines options
// wrongly. The image is refused at offset 0 because it was written with a zeroed header.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkMeasureFailures,
    ::testing::Values(
        ToolFailureCase{"NotJson",
                        {"measure", "--work", "@text.json"},
                        1,
                        "tkvtool: @text.json: not a work file (not JSON: parse error at line 1, "
                        "column 1: syntax error while parsing value - invalid literal; last read: "
                        "'h')"},
        ToolFailureCase{"AnImage",
                        {"measure", "--work", "@one.tkv"},
                        1,
                        "tkvtool: @one.tkv: not a work file (not JSON: binary data (a NUL byte "
                        "at offset 0))"},
        ToolFailureCase{"Newer",
                        {"measure", "--work", "@newer.json"},
                        1,
                        "tkvtool: @newer.json: a work file of version 2, newer than this program "
                        "reads (up to 1)"},
        ToolFailureCase{"Missing",
                        {"measure", "--work", "@none.json"},
                        1,
                        "tkvtool: @none.json: File not found"},
        ToolFailureCase{"AFolder", {"measure", "--work", "@"}, 1, "tkvtool: @: File access denied"},
        ToolFailureCase{"WorkAndImages",
                        {"measure", "--work", "@work.json", "@one.tkv"},
                        2,
                        "tkvtool: --work: takes no FILE, --regions or --confidence: the work "
                        "names them"},
        ToolFailureCase{"WorkAndConfidence",
                        {"measure", "--work", "@work.json", "--confidence", "0.9"},
                        2,
                        "tkvtool: --work: takes no FILE, --regions or --confidence: the work "
                        "names them"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
