// diff and sum over many pairs: every pair as its single run would give it,
// failures reported by file while the batch goes on, progress only on a
// terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

using testing::ExpectToolFails;
using testing::Quoted;
using testing::ReadBytes;
using testing::RunShell;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolFailureCase;
using testing::ToolRun;

constexpr int Pairs = 4;

class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(21);
    std::filesystem::create_directory(folder.File("in1"));
    std::filesystem::create_directory(folder.File("in2"));
    for (int i = 1; i <= Pairs; ++i) {
      auto one = std::make_unique<CountPlane>(testing::ScatteredPhotons(4000, random));
      auto two = std::make_unique<CountPlane>(testing::ScatteredPhotons(3000, random));
      two->Set(5 * i, 7, static_cast<std::uint16_t>(10 * i));
      HeaderBlock header{};
      header.fill(static_cast<std::uint8_t>(i));
      WriteTkvFile(Image1(i), header, *one);
      WriteTkvFile(Image2(i), HeaderBlock{}, *two);
    }
  }

  std::string Image1(int i) const { return folder.File("in1/p" + std::to_string(i) + ".tkv"); }
  std::string Image2(int i) const { return folder.File("in2/p" + std::to_string(i) + ".tkv"); }

  std::string WriteList(const std::vector<std::array<std::string, 3>>& pairs) const {
    std::string text = "# image1 image2 output\n\n";
    for (const auto& pair : pairs) text += pair[0] + "\t" + pair[1] + "  " + pair[2] + "\n";
    testing::WriteBytes(folder.File("list"), {text.begin(), text.end()});
    return folder.File("list");
  }

  // The single-pair run of the same command: its result line and file.
  std::pair<std::string, std::vector<std::uint8_t>> Single(const std::string& command,
                                                           const std::string& image1,
                                                           const std::string& image2) const {
    const std::string out = folder.File("single.tkv");
    const ToolRun run = RunTool(folder, {command, image1, image2, "--output", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return {run.out, ReadBytes(out)};
  }

  TempFolder folder;
};

TEST_F(Batch, AFailingPairInTheMiddleIsNamedAndTheOthersAreWritten) {
  std::filesystem::remove(Image2(2));
  std::vector<std::array<std::string, 3>> pairs;
  for (int i = 1; i <= Pairs; ++i)
    pairs.push_back({Image1(i), Image2(i), folder.File("d" + std::to_string(i) + ".tkv")});
  const std::string list = WriteList(pairs);

  for (const char* jobs : {"1", "2", "3"}) {
    const ToolRun run =
        RunTool(folder, {"diff", "--pairs", list, "--distance", "3", "--jobs", jobs});
    EXPECT_EQ(run.exitCode, 1) << jobs;
    EXPECT_EQ(run.err,
              "tkvtool: " + Image2(2) + ": File not found\n" + "tkvtool: 1 of 4 pairs failed\n");
    std::string expected;
    for (int i : {1, 3, 4}) {
      const ToolRun single = RunTool(folder, {"diff", Image1(i), Image2(i), "--distance", "3",
                                              "--output", folder.File("single.tkv")});
      expected += single.out.substr(0, single.out.size() - 1) + " " + pairs[i - 1][2] + "\n";
      EXPECT_EQ(ReadBytes(pairs[i - 1][2]), ReadBytes(folder.File("single.tkv"))) << i;
    }
    EXPECT_EQ(run.out, expected) << "jobs " << jobs;
    EXPECT_FALSE(std::filesystem::exists(pairs[1][2]));
  }
}

// A worker reuses its planes: counts of an earlier pair must not show through
// where a later file ends early.
TEST_F(Batch, AShortFileAfterAFullOneReadsItsMissingCountsAsZero) {
  std::vector<std::uint8_t> bytes = ReadBytes(Image1(3));
  bytes.resize(TkvFileSize / 2);
  testing::WriteBytes(folder.File("short1.tkv"), bytes);
  bytes = ReadBytes(Image2(3));
  bytes.resize(TkvFileSize / 3);
  testing::WriteBytes(folder.File("short2.tkv"), bytes);

  for (const char* command : {"diff", "sum"}) {
    const std::string list = WriteList(
        {{Image1(1), Image2(1), folder.File("full.tkv")},
         {folder.File("short1.tkv"), folder.File("short2.tkv"), folder.File("short.tkv")}});
    const ToolRun run = RunTool(folder, {command, "--pairs", list, "--jobs", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto [line, file] = Single(command, folder.File("short1.tkv"), folder.File("short2.tkv"));
    EXPECT_EQ(ReadBytes(folder.File("short.tkv")), file) << command;
    EXPECT_NE(run.out.find(line.substr(0, line.size() - 1) + " " + folder.File("short.tkv")),
              std::string::npos)
        << run.out;
    // Each early end is noted once, as in a single run.
    EXPECT_NE(run.err.find("short1.tkv: file ends early"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("short2.tkv: file ends early"), std::string::npos) << run.err;
  }
}

TEST_F(Batch, TwoFoldersArePairedByName) {
  const std::string out = folder.File("sums");
  const ToolRun run =
      RunTool(folder, {"sum", folder.File("in1"), folder.File("in2"), "--output", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected;
  for (int i = 1; i <= Pairs; ++i) {
    const std::string name = "p" + std::to_string(i) + ".tkv";
    const auto [line, file] = Single("sum", Image1(i), Image2(i));
    EXPECT_EQ(ReadBytes(out + "/" + name), file) << name;
    expected += line.substr(0, line.size() - 1) + " " + out + "/" + name + "\n";
  }
  EXPECT_EQ(run.out, expected);
}

class BatchUsage : public Batch, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(BatchUsage, ExitWithACodeAndAMessage) {
  testing::WriteBytes(folder.File("bad.list"),
                      {'a', ' ', 'b', ' ', 'c', '\n', 'a', ' ', 'b', '\n'});
  ExpectToolFails(folder, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUsage,
    ::testing::Values(
        ToolFailureCase{"ListLineWithTwoNames",
                        {"diff", "--pairs", "@bad.list"},
                        1,
                        "tkvtool: @bad.list:2: expected three names: IMAGE1 IMAGE2 OUTPUT\n"},
        ToolFailureCase{
            "MissingList", {"sum", "--pairs", "@none"}, 1, "tkvtool: @none: File not found\n"},
        ToolFailureCase{"ListAndImages", {"diff", "--pairs", "@bad.list", "@in1"}, 2, "tkvtool: "},
        ToolFailureCase{"FolderAndFile",
                        {"diff", "@in1", "@in2/p1.tkv", "--output", "@o"},
                        2,
                        "tkvtool: diff: IMAGE1 and IMAGE2 must both be files or both folders\n"},
        ToolFailureCase{"OutputIsAnInputFolder",
                        {"sum", "@in1", "@in2", "--output", "@in2"},
                        2,
                        "tkvtool: sum: the output folder must not be an input folder\n"},
        ToolFailureCase{"NoJobs",
                        {"diff", "--pairs", "@bad.list", "--jobs", "0"},
                        2,
                        "tkvtool: --jobs: '0' is out of range"},
        ToolFailureCase{
            "NoImages", {"sum", "--output", "@o.tkv"}, 2, "tkvtool: sum: give IMAGE1 and IMAGE2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bar goes to standard error only when it is a terminal: under script(1)
// it shows pairs, or the scans of a single difference; otherwise nothing.
TEST_F(Batch, ProgressOnlyOnATerminal) {
  const std::string list = WriteList(
      {{Image1(1), Image2(1), folder.File("a.tkv")}, {Image1(2), Image2(2), folder.File("b.tkv")}});
  const std::string batch = "TKVTOOL diff --pairs " + Quoted(list);
  ToolRun run = RunShell(folder, batch);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::string single = "TKVTOOL diff " + Quoted(Image1(4)) + " " + Quoted(Image2(4)) +
                             " --output " + Quoted(folder.File("c.tkv"));
  run = RunShell(folder, single);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  auto onTerminal = [&](const std::string& command) {
    std::string line = command;
    line.replace(0, 7, Quoted(TKVTOOL_PATH));
    // script runs the command on a new terminal and copies what it shows.
    return RunShell(folder, "script -qec " + Quoted(line) + " /dev/null").out;
  };
  const std::string batchScreen = onTerminal(batch);
  EXPECT_NE(batchScreen.find("] 2/2 pairs"), std::string::npos) << batchScreen;
  EXPECT_NE(batchScreen.find("/a.tkv\r\n"), std::string::npos);
  // Image 2 of pair 4 holds 40 photons in its fullest pixel: 41 scans.
  const std::string singleScreen = onTerminal(single);
  EXPECT_NE(singleScreen.find("scan "), std::string::npos) << singleScreen;
  EXPECT_NE(singleScreen.find("/41"), std::string::npos) << singleScreen;
  EXPECT_NE(singleScreen.find("scans=41 "), std::string::npos) << singleScreen;
}

}  // namespace
}  // namespace tkv
