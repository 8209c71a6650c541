// Outputs written to standard output: "-", and the names that lead to it
// (/dev/stdout, /dev/fd/1), whether it is a pipe or a file the shell opened.
// The output holds the file's bytes alone; the result line goes to standard
// error.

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
using testing::ReadBytes;
using testing::RunOptions;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolFailureCase;
using testing::ToolRun;

struct OutputCase {
  const char* name;
  std::vector<std::string> args;  // "@" starts a name in the test's folder; OUT is the output
  const char* extension;          // of the same output written as a file
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class StandardOutput : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    std::mt19937_64 random(31);
    WriteTkvFile(folder.File("one.tkv"), HeaderBlock{0x12, 0x34},
                 testing::ScatteredPhotons(5000, random));
    WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, testing::ScatteredPhotons(4000, random));
  }

  std::vector<std::string> Args(const std::string& output) const {
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
      args.push_back(arg == "OUT" ? output : arg[0] == '@' ? folder.File(arg.substr(1)) : arg);
    return args;
  }

  TempFolder folder;
};

TEST_P(StandardOutput, HoldsTheFileAlone) {
  const std::string reference = folder.File(std::string("reference") + GetParam().extension);
  const ToolRun asFile = RunTool(Args(reference));
  ASSERT_EQ(asFile.exitCode, 0) << asFile.err;
  const std::vector<std::uint8_t> bytes = ReadBytes(reference);
  const std::string resultLine = asFile.out;

  const struct {
    const char* output;
    bool throughPipe;
  } targets[] = {{"-", true},
                 {"-", false},
                 {"/dev/stdout", true},
                 {"/dev/fd/1", true},
                 {"/dev/stdout", false}};
  for (const auto& target : targets) {
    SCOPED_TRACE(std::string(target.output) +
                 (target.throughPipe ? " through a pipe" : " to a file"));
    // Standard output is a pipe, or a file opened for the program as a shell's
    // "> file" would open it.
    const std::string caught = folder.File("caught");
    RunOptions options;
    if (!target.throughPipe) options.stdoutFile = caught;
    const ToolRun run = RunTool(Args(target.output), options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, resultLine);
    const std::vector<std::uint8_t> written =
        target.throughPipe ? std::vector<std::uint8_t>(run.out.begin(), run.out.end())
                           : ReadBytes(caught);
    EXPECT_TRUE(written == bytes) << written.size() << " bytes instead of " << bytes.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StandardOutput,
    ::testing::Values(
        OutputCase{
            "Synth", {"synth", "--kind", "sparse", "--seed", "5", "--output", "OUT"}, ".tkv"},
        OutputCase{
            "Diff", {"diff", "@one.tkv", "@two.tkv", "--distance", "3", "--output", "OUT"}, ".tkv"},
        OutputCase{"Sum", {"sum", "@one.tkv", "@two.tkv", "--output", "OUT"}, ".tkv"},
        OutputCase{"Render", {"render", "@one.tkv", "--output", "OUT"}, ".bmp"},
        OutputCase{"Export", {"export", "@one.tkv", "--output", "OUT"}, ".png"}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch writes many files; standard output holds one. Nothing is written.
TEST(StandardOutputInBatch, IsRefused) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("in1"));
  std::filesystem::create_directory(folder.File("in2"));
  std::mt19937_64 random(32);
  WriteTkvFile(folder.File("in1/a.tkv"), HeaderBlock{}, testing::ScatteredPhotons(100, random));
  WriteTkvFile(folder.File("in2/a.tkv"), HeaderBlock{}, testing::ScatteredPhotons(100, random));
  const std::string list = folder.File("in1/a.tkv") + " " + folder.File("in2/a.tkv") + " -\n";
  testing::WriteBytes(folder.File("list"), {list.begin(), list.end()});
  const ToolFailureCase cases[] = {
      {"ListWithStandardOutput",
       {"diff", "--pairs", "@list"},
       1,
       "tkvtool: @list: an output of a batch cannot be standard output ('-'); write ./- for a "
       "file named -"},
      {"FoldersToStandardOutput",
       {"sum", "@in1", "@in2", "--output", "-"},
       1,
       "tkvtool: the output folder of a batch cannot be standard output ('-')"},
  };
  for (const ToolFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectToolFails(folder, c);
  }
  EXPECT_EQ(testing::FolderEntries(folder.Path()),
            (std::vector<std::string>{"in1", "in2", "list"}));
}

}  // namespace
}  // namespace tkv
