#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <random>
#include <sstream>

#include "LiteralSubtraction.h"
#include "PlaneStats.h"
#include "RandomImages.h"
#include "TestFiles.h"
#include "TkvFile.h"

namespace tkv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

struct ToolRun {
  int exitCode;
  std::string out, err;
};

std::string Quoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolRun RunTool(const TempFolder& folder, const std::vector<std::string>& args) {
  std::string command = Quoted(TKVTOOL_PATH);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted(folder.File("stdout")) + " 2>" + Quoted(folder.File("stderr"));
  const int status = std::system(command.c_str());
  auto text = [](const std::string& path) {
    auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  return {WEXITSTATUS(status), text(folder.File("stdout")), text(folder.File("stderr"))};
}

std::string StatsLine(const CountPlane& plane) {
  const PlaneStats stats = ComputePlaneStats(plane);
  std::ostringstream line;
  line << "nonzero=" << stats.NonZeroCount
       << " total=" << static_cast<long long>(stats.TotalPhotons);
  return line.str();
}

class TkvTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(5);
    *image1 = testing::ScatteredPhotons(5000, random);
    *image2 = testing::ScatteredPhotons(3000, random);
    image2->Set(9, 9, 40);
    header.fill(0x3C);
    WriteTkvFile(folder.File("one.tkv"), header, *image1);
    WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, *image2);
  }

  TempFolder folder;
  std::unique_ptr<CountPlane> image1 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> image2 = std::make_unique<CountPlane>();
  HeaderBlock header{};
};

TEST_F(TkvTool, DiffMatchesThePlainAlgorithmAndKeepsImage1sHeader) {
  for (int distance : {0, 3, 10, 200}) {
    const std::string out = folder.File("diff" + std::to_string(distance) + ".tkv");
    std::vector<std::string> args = {"diff", folder.File("one.tkv"), folder.File("two.tkv"),
                                     "--output", out};
    if (distance != 10) args.insert(args.end(), {"--distance", std::to_string(distance)});
    const ToolRun run = RunTool(folder, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    auto plane3 = std::make_unique<CountPlane>();
    auto plane4 = std::make_unique<CountPlane>();
    testing::LiteralSubtraction literal(distance);
    literal.Start(*image1, *image2, *plane3, *plane4);
    while (!literal.Scan(*plane3, *plane4)) {
    }
    std::ostringstream expected;
    expected << "scans=" << literal.ScanCount() << " unsubtracted=" << literal.UnsubtractedCount()
             << ' ' << StatsLine(*plane3) << '\n';
    EXPECT_EQ(run.out, expected.str());

    auto written = std::make_unique<CountPlane>();
    HeaderBlock writtenHeader{};
    ReadTkvFile(out, *written, KeepHeader(writtenHeader));
    EXPECT_EQ(*written, *plane3) << "distance " << distance;
    EXPECT_EQ(writtenHeader, header);
  }
}

TEST_F(TkvTool, SumStatsAndTable) {
  ToolRun run = RunTool(folder, {"sum", folder.File("one.tkv"), folder.File("two.tkv"), "--output",
                                 folder.File("sum.tkv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto sum = std::make_unique<CountPlane>();
  ReadTkvFile(folder.File("sum.tkv"), *sum, SkipHeader);
  EXPECT_EQ(run.out, StatsLine(*sum) + "\n");
  EXPECT_EQ(ComputePlaneStats(*sum).TotalPhotons,
            ComputePlaneStats(*image1).TotalPhotons + ComputePlaneStats(*image2).TotalPhotons);

  run = RunTool(folder, {"stats", folder.File("two.tkv")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, StatsLine(*image2) + "\n");

  run = RunTool(folder, {"table", "2"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "count=13\n0 0\n1 0\n-1 0\n0 1\n0 -1\n1 1\n-1 1\n1 -1\n-1 -1\n2 0\n-2 0\n0 2\n0 -2\n");
}

TEST_F(TkvTool, ShortFileIsReadAndReportedOnce) {
  std::vector<std::uint8_t> bytes = ReadBytes(folder.File("two.tkv"));
  bytes.resize(TkvFileSize - 3);
  testing::WriteBytes(folder.File("short.tkv"), bytes);
  const ToolRun run = RunTool(folder, {"stats", folder.File("short.tkv")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("short.tkv") +
                         ": file ends early at y=480 x=639; the missing counts are 0\n");
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // "@" starts a name in the test's folder
  int exitCode;
  const char* errStart;
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class TkvToolFailures : public TkvTool, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TkvToolFailures, ExitWithACodeAndAMessage) {
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args)
    args.push_back(arg[0] == '@' ? folder.File(arg.substr(1)) : arg);
  const ToolRun run = RunTool(folder, args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  std::string errStart = GetParam().errStart;
  if (auto at = errStart.find('@'); at != std::string::npos)
    errStart.replace(at, 1, folder.Path().string() + "/");
  EXPECT_EQ(run.err.substr(0, errStart.size()), errStart) << run.err;
  EXPECT_TRUE(run.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TkvToolFailures,
    ::testing::Values(
        FailureCase{
            "MissingInput", {"stats", "@none.tkv"}, 1, "tkvtool: @none.tkv: File not found\n"},
        FailureCase{"Folder", {"stats", "@"}, 1, "tkvtool: @: File access denied\n"},
        FailureCase{"DiskFull",
                    {"sum", "@one.tkv", "@two.tkv", "--output", "/dev/full"},
                    1,
                    "tkvtool: /dev/full: Disk full\n"},
        FailureCase{"MissingOutputFolder",
                    {"diff", "@one.tkv", "@two.tkv", "--output", "@no/out.tkv"},
                    1,
                    "tkvtool: @no/out.tkv: Invalid filename\n"},
        FailureCase{"NoCommand", {}, 2, "tkvtool: "},
        FailureCase{"UnknownCommand", {"frobnicate"}, 2, "tkvtool: "},
        FailureCase{"DistanceTooLarge",
                    {"diff", "@one.tkv", "@two.tkv", "--distance", "201", "--output", "@o.tkv"},
                    2,
                    "tkvtool: "},
        FailureCase{"DistanceNegative",
                    {"diff", "@one.tkv", "@two.tkv", "--distance", "-1", "--output", "@o.tkv"},
                    2,
                    "tkvtool: "},
        FailureCase{"DistanceFraction",
                    {"diff", "@one.tkv", "@two.tkv", "--distance", "2.5", "--output", "@o.tkv"},
                    2,
                    "tkvtool: "},
        FailureCase{"DistanceWord",
                    {"diff", "@one.tkv", "@two.tkv", "--distance", "ten", "--output", "@o.tkv"},
                    2,
                    "tkvtool: "},
        FailureCase{"MissingOutput", {"sum", "@one.tkv", "@two.tkv"}, 2, "tkvtool: "},
        FailureCase{"TableWithoutDistance", {"table"}, 2, "tkvtool: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
