/*
 * Starts the built tkvtool as a child process and compares its exit code, its two output streams
 * and the files it writes with expected values, many of them computed here with the core library.
 * The fixture writes two input files and keeps the same images in memory, so a test can calculate
 * a result itself and then look for it in the tool's output. Parameterized suites built on that
 * fixture run tables of number spellings and failing command lines. The last test needs a live
 * process to inspect and signal, so it forks the tool directly and must reap it itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "core/PlaneStats.h"
#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaitingReader.h"

namespace tkv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

using testing::ExpectToolFails;
using testing::RunTool;
using testing::ToolFailureCase;
using testing::ToolRun;

// Builds the expected counts text from a plane in memory. It has no newline, because diff prints
// other fields before it and the callers end the line themselves.
std::string StatsLine(const CountPlane& plane) {
  const PlaneStats stats = ComputePlaneStats(plane);
  std::ostringstream line;
  // The cast makes the stream write the total as a plain integer.
  line << "nonzero=" << stats.NonZeroCount
       << " total=" << static_cast<long long>(stats.TotalPhotons);
  return line.str();
}

// GoogleTest constructs a new fixture for each test and each parameter, so a test may add files to
// the folder without affecting another.
class TkvTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives the engine the same sequence in every run, so a failure can be
    // repeated.
    std::mt19937_64 random(5);
    *image1 = testing::ScatteredPhotons(5000, random);
    *image2 = testing::ScatteredPhotons(3000, random);
    // Set before the files are written, so that two.tkv and the plane in memory both have this
    // count.
    image2->Set(9, 9, 40);
    // A nonzero header differs from the zeroed one of two.tkv, so the diff test can tell which
    // input's header reached the output.
    header.fill(0x3C);
    WriteTkvFile(folder.File("one.tkv"), header, *image1);
    WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, *image2);
  }

  // Has one.tkv and two.tkv once SetUp is done; the tests put their outputs beside them.
  TempFolder folder;
  // The planes exist before SetUp runs, which fills them through these pointers.
  std::unique_ptr<CountPlane> image1 = std::make_unique<CountPlane>();
  std::unique_ptr<CountPlane> image2 = std::make_unique<CountPlane>();
  HeaderBlock header{};
};

// Runs the reference subtraction on the planes in memory and expects the tool to match it in the
// result line, the counts and the scan totals.
TEST_F(TkvTool, DiffMatchesThePlainAlgorithmAndKeepsImage1sHeader) {
  for (int distance : {0, 3, 10, 200}) {
    const std::string out = folder.File("diff" + std::to_string(distance) + ".tkv");
    std::vector<std::string> args = {"diff", folder.File("one.tkv"), folder.File("two.tkv"),
                                     "--output", out};
    // Distance 10 is left out of the command line while the reference still uses 10, so that pass
    // checks the tool's default.
    if (distance != 10) args.insert(args.end(), {"--distance", std::to_string(distance)});
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    auto plane3 = std::make_unique<CountPlane>();
    auto plane4 = std::make_unique<CountPlane>();
    testing::LiteralSubtraction literal(distance);
    literal.Start(*image1, *image2, *plane3, *plane4);
    // The scans work on plane3 and plane4 in place and repeat until Scan returns true; the
    // counters and plane3 are final only after that.
    while (!literal.Scan(*plane3, *plane4)) {
    }
    std::ostringstream expected;
    expected << "scans=" << literal.ScanCount() << " unsubtracted=" << literal.UnsubtractedCount()
             << ' ' << StatsLine(*plane3) << '\n';
    EXPECT_EQ(run.out, expected.str());

    auto written = std::make_unique<CountPlane>();
    HeaderBlock writtenHeader{};
    // The header is read back too, since equal counts would not show whose header was written.
    ReadTkvFile(out, *written, KeepHeader(writtenHeader));
    EXPECT_EQ(*written, *plane3) << "distance " << distance;
    EXPECT_EQ(writtenHeader, header);
  }
}

// One test for three commands, each checked by its complete standard output.
TEST_F(TkvTool, SumStatsAndTable) {
  ToolRun run = RunTool(
      {"sum", folder.File("one.tkv"), folder.File("two.tkv"), "--output", folder.File("sum.tkv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto sum = std::make_unique<CountPlane>();
  ReadTkvFile(folder.File("sum.tkv"), *sum, SkipHeader);
  EXPECT_EQ(run.out, StatsLine(*sum) + "\n");
  // The line above is compared with the tool's own file, so a wrong sum could still agree with
  // itself. This check ties the total to the two inputs.
  EXPECT_EQ(ComputePlaneStats(*sum).TotalPhotons,
            ComputePlaneStats(*image1).TotalPhotons + ComputePlaneStats(*image2).TotalPhotons);

  run = RunTool({"stats", folder.File("two.tkv")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, StatsLine(*image2) + "\n");

  run = RunTool({"table", "2"});
  EXPECT_EQ(run.exitCode, 0);
  // Offsets whose squared length is at most 2 * 2 = 4, nearest first: 1 at 0, 4 at 1, 4 at 2 (the
  // diagonals) and 4 at 4, which makes 13.
  EXPECT_EQ(run.out,
            "count=13\n0 0\n1 0\n-1 0\n0 1\n0 -1\n1 1\n-1 1\n1 -1\n-1 -1\n2 0\n-2 0\n0 2\n0 -2\n");
}

TEST_F(TkvTool, ShortFileIsReadAndReportedOnce) {
  // Cuts the last three bytes off a valid file. The run still succeeds, with a warning.
  std::vector<std::uint8_t> bytes = ReadBytes(folder.File("two.tkv"));
  bytes.resize(TkvFileSize - 3);
  testing::WriteBytes(folder.File("short.tkv"), bytes);
  const ToolRun run = RunTool({"stats", folder.File("short.tkv")});
  EXPECT_EQ(run.exitCode, 0);
  // Comparing all of standard error, not searching in it, is what proves that the warning appears
  // once.
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("short.tkv") +
                         ": file ends early at y=480 x=639; the missing counts are 0\n");
}

// Every numeric option reads its text as the desktop program reads a number.
struct NumberCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  const char* text;
  int value;  // -1: refused with a usage error
  // Searched for inside standard error, so one text serves both commands; empty where the number
  // is accepted.
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TkvTool.
class TkvToolNumbers : public TkvTool, public ::testing::WithParamInterface<NumberCase> {};

// Gives the same text to a positional argument and to an option, so both ways of reading a number
// are held to one rule.
TEST_P(TkvToolNumbers, AreReadAsTheProgramReadsThem) {
  const NumberCase& c = GetParam();
  const ToolRun table = RunTool({"table", c.text});
  const ToolRun diff = RunTool({"diff", folder.File("one.tkv"), folder.File("two.tkv"),
                                "--distance", c.text, "--output", folder.File("d.tkv")});
  // A refused number ends the test here; the checks below need runs that succeeded.
  if (c.value < 0) {
    for (const ToolRun& run : {table, diff}) {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    return;
  }
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_EQ(table.out, RunTool({"table", std::to_string(c.value)}).out);
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  // The same number in plain decimal is the reference: for "$10" the runs use "16", and both the
  // result line and the file's bytes must agree.
  const ToolRun plain =
      RunTool({"diff", folder.File("one.tkv"), folder.File("two.tkv"), "--distance",
               std::to_string(c.value), "--output", folder.File("p.tkv")});
  EXPECT_EQ(diff.out, plain.out);
  EXPECT_EQ(ReadBytes(folder.File("d.tkv")), ReadBytes(folder.File("p.tkv")));
}

// Numbers too large for 32 bits must get the range message, as 201 does, and not be called
// something other than a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, TkvToolNumbers,
    ::testing::Values(
        NumberCase{"LeadingZero", "010", 10, ""}, NumberCase{"DollarHex", "$10", 16, ""},
        NumberCase{"ZeroXHex", "0x0A", 10, ""}, NumberCase{"SpaceAndSign", " +10", 10, ""},
        NumberCase{"Letters", "abc", -1, "'abc' is not a whole number"},
        NumberCase{"Beyond32Bits", "99999999999", -1, "'99999999999' is out of range 0..200"},
        NumberCase{"HexBeyond32Bits", "$1FFFFFFFF", -1, "'$1FFFFFFFF' is out of range 0..200"},
        NumberCase{"DigitsThenLetters", "12abc", -1, "'12abc' is not a whole number"},
        NumberCase{"AboveRange", "201", -1, "'201' is out of range 0..200"},
        NumberCase{"Negative", "-1", -1, "'-1' is out of range 0..200"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result line is the whole point of a run: a run whose line is lost says
// so and fails, also when the reader of a pipe went away.
TEST_F(TkvTool, LostStandardOutputIsAFailure) {
  struct Case {
    const char* name;
    testing::RunOptions options;
  };
  testing::RunOptions full, closed;
  // On Linux, writing to /dev/full fails with "no space left on device".
  full.stdoutFile = "/dev/full";
  closed.stdoutClosed = true;
  for (const Case& c : {Case{"full disk", full}, Case{"closed", closed}}) {
    const ToolRun run = RunTool({"stats", folder.File("two.tkv")}, c.options);
    EXPECT_EQ(run.exitCode, 1) << c.name;
    // rfind with position 0 matches only at the start, so this tests a prefix and leaves the
    // reason after it open.
    EXPECT_EQ(run.err.rfind("tkvtool: cannot write to standard output", 0), 0u) << run.err;
  }

  // 125,629 lines, far more than a pipe holds, so most are written after the
  // reader has gone. A death by SIGPIPE would show as exit code 141.
  testing::RunOptions firstLineOnly;
  firstLineOnly.readerLeavesAfterFirstLine = true;
  const ToolRun run = RunTool({"table", "200"}, firstLineOnly);
  EXPECT_EQ(run.out, "count=125629\n");
  EXPECT_EQ(run.err.rfind("tkvtool: cannot write to standard output", 0), 0u) << run.err;
  // Many lines are lost, yet the failure must be reported once.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(TkvTool, HelpGoesToStandardOutput) {
  for (const char* command :
       {"diff", "sum", "stats", "table", "render", "export", "info", "synth"}) {
    const ToolRun run = RunTool({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    // The leading newline requires the usage text to start a line, and the space after the command
    // keeps a longer name from matching.
    EXPECT_NE(run.out.find(std::string("\nUsage: tkvtool ") + command + " "), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "") << command;
  }
  const ToolRun run = RunTool({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("\nUsage: tkvtool [OPTIONS] SUBCOMMAND"), std::string::npos) << run.out;
  testing::RunOptions full;
  full.stdoutFile = "/dev/full";
  // Lost help text counts as a failure too, like a lost result line.
  EXPECT_EQ(RunTool({"--help"}, full).exitCode, 1);
}

// How a pair list marks its comments is said where a user looks for it.
TEST_F(TkvTool, HelpTellsTheCommentRuleOfPairLists) {
  for (const char* command : {"diff", "sum"}) {
    const ToolRun run = RunTool({command, "--help"});
    EXPECT_NE(run.out.find("first non-blank character is '#' is a comment"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("./#"), std::string::npos) << run.out;
  }
}

// Every command names a file through one rule (cli/ToolMessage): a newline in
// the name is written "\\n", so that every message stays one line.
TEST_F(TkvTool, EveryCommandKeepsAFileNameWithANewlineOnOneLine) {
  const std::string odd = folder.File("a\nb");
  // This holds a backslash and an n, where the name above has a real newline.
  const std::string printed = folder.Path().string() + "/a\\nb";
  // one.tkv exists, so in commands with two inputs the odd name is the only one missing.
  const std::string one = folder.File("one.tkv"), out = folder.File("out");
  const struct {
    std::vector<std::string> args;
    std::string file;  // as the message names it
  } cases[] = {
      {{"stats", odd + ".tkv"}, printed + ".tkv"},
      {{"info", odd + ".tkv"}, printed + ".tkv"},
      {{"render", odd + ".tkv", "--output", out + ".bmp"}, printed + ".tkv"},
      {{"export", odd + ".tkv", "--output", out + ".png"}, printed + ".tkv"},
      {{"import", odd + ".png", "--output", out + ".tkv"}, printed + ".png"},
      {{"diff", odd + ".tkv", one, "--output", out + ".tkv"}, printed + ".tkv"},
      {{"sum", one, odd + ".tkv", "--output", out + ".tkv"}, printed + ".tkv"},
      {{"measure", one, "--regions", odd + ".reg"}, printed + ".reg"},
      {{"measure", odd + ".tkv", "--regions", "/dev/null"}, printed + ".tkv"},
      {{"histogram", odd + ".tkv"}, printed + ".tkv"},
      {{"profile", odd + ".tkv", "--line", "1,2,3,4"}, printed + ".tkv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 1);
    // None of the odd files is created, so each command fails on opening it. Equality with the
    // whole text rules out a second line.
    EXPECT_EQ(run.err, "tkvtool: " + c.file + ": File not found\n");
  }
}

// A FIFO that no process reads is named as such, not by a bare error number.
TEST_F(TkvTool, APipeThatNobodyReadsIsNamed) {
  const std::string fifo = folder.File("fifo.tkv");
  // Nothing here opens the FIFO. A blocking open for writing would wait for a reader, and RunTool
  // would not return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ToolRun run =
      RunTool({"sum", folder.File("one.tkv"), folder.File("two.tkv"), "--output", fifo});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tkvtool: " + fifo + ": No process reads the pipe\n");
}

// Takes its cases from the shared failure table type, so ExpectToolFails does the checking.
class TkvToolFailures : public TkvTool, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(TkvToolFailures, ExitWithACodeAndAMessage) {
  ExpectToolFails(folder, GetParam());
}

// Exit code 1 goes with files that cannot be read or written, 2 with a command line that is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TkvToolFailures,
    ::testing::Values(
        ToolFailureCase{
            "MissingInput", {"stats", "@none.tkv"}, 1, "tkvtool: @none.tkv: File not found"},
        ToolFailureCase{"Folder", {"stats", "@"}, 1, "tkvtool: @: File access denied"},
        ToolFailureCase{"DiskFull",
                        {"sum", "@one.tkv", "@two.tkv", "--output", "/dev/full"},
                        1,
                        "tkvtool: /dev/full: Disk full"},
        ToolFailureCase{"MissingOutputFolder",
                        {"diff", "@one.tkv", "@two.tkv", "--output", "@no/out.tkv"},
                        1,
                        "tkvtool: @no/out.tkv: Invalid filename"},
        ToolFailureCase{"NoCommand", {}, 2, "tkvtool: A subcommand is required"},
        ToolFailureCase{"UnknownCommand",
                        {"frobnicate"},
                        2,
                        "tkvtool: 'frobnicate' is not a command (diff, sum, stats, table, render, "
                        "export, import, info, synth, measure, histogram, profile)"},
        ToolFailureCase{"DistanceTooLarge",
                        {"diff", "@one.tkv", "@two.tkv", "--distance", "201", "--output", "@o.tkv"},
                        2,
                        "tkvtool: --distance: '201' is out of range 0..200"},
        ToolFailureCase{"DistanceNegative",
                        {"diff", "@one.tkv", "@two.tkv", "--distance", "-1", "--output", "@o.tkv"},
                        2,
                        "tkvtool: --distance: '-1' is out of range 0..200"},
        ToolFailureCase{"DistanceFraction",
                        {"diff", "@one.tkv", "@two.tkv", "--distance", "2.5", "--output", "@o.tkv"},
                        2,
                        "tkvtool: --distance: '2.5' is not a whole number"},
        ToolFailureCase{"DistanceWord",
                        {"diff", "@one.tkv", "@two.tkv", "--distance", "ten", "--output", "@o.tkv"},
                        2,
                        "tkvtool: --distance: 'ten' is not a whole number"},
        ToolFailureCase{"MissingOutput",
                        {"sum", "@one.tkv", "@two.tkv"},
                        2,
                        "tkvtool: sum: --output is required"},
        ToolFailureCase{"TableWithoutDistance", {"table"}, 2, "tkvtool: DISTANCE is required"},
        ToolFailureCase{
            "JobsBeyond32Bits",
            {"diff", "@one.tkv", "@two.tkv", "--output", "@o.tkv", "--jobs", "99999999999"},
            2,
            "tkvtool: --jobs: '99999999999' is out of range 1..256"}),
    [](const auto& info) { return std::string(info.param.name); });

// tkvtool catches SIGINT and SIGTERM from its start (to remove the temporary
// file of a save in progress) and still ends as the signal says. It is caught
// while tkvtool waits for the rest of a file from a pipe whose writer pauses.
TEST(TkvToolInterrupt, CatchesInterruptsAndEndsAsTheSignalSays) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The order matters: a nonblocking open for reading succeeds without a writer, and with that
  // reader present the blocking open for writing returns at once.
  const int idleReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::vector<std::uint8_t> header(100, 1);
  // A hundred bytes fit in the pipe, so this does not block, and they are too few for a file, so
  // the tool has to wait for more.
  ASSERT_EQ(::write(writer, header.data(), header.size()), 100);

  const pid_t tool = ::fork();
  ASSERT_GE(tool, 0);
  // If exec fails, _exit leaves without running the test program's exit handlers or flushing its
  // copied buffers.
  if (tool == 0) {
    ::execl(TKVTOOL_PATH, "tkvtool", "stats", fifo.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // Set by the wait callback: waitpid with WNOHANG returns 0 while the tool runs and its pid once
  // it has been reaped.
  bool ended = false;
  // It installs its handlers first thing; waiting for the rest of the file
  // comes long after.
  const bool waiting = testing::WaitUntilWaitingWithoutTimeLimit(
      tool, [&] { return ended = ::waitpid(tool, &status, WNOHANG) == tool; });
  // Its caught signals: bit N-1 stands for signal N.
  const unsigned long wanted = 1ul << (SIGINT - 1) | 1ul << (SIGTERM - 1);
  // SIGINT is 2 and SIGTERM 15, so the mask is 0x4002 and both bits must be set.
  bool caught = false;
  // Read before the tool is killed and reaped, because its /proc entry goes away then; if it
  // cannot be opened, caught stays false.
  std::ifstream statusFile("/proc/" + std::to_string(tool) + "/status");
  for (std::string line; std::getline(statusFile, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      caught = (std::stoul(line.substr(7), nullptr, 16) & wanted) == wanted;
  // A reaped pid may already belong to another process, so the signal goes out only if the tool
  // was still running.
  if (!ended) {
    ::kill(tool, SIGTERM);
    ::waitpid(tool, &status, 0);
  }
  ::close(writer);
  ::close(idleReader);
  // The checks come after the cleanup, so a failed one leaves no child or open descriptor behind.
  EXPECT_TRUE(waiting) << "tkvtool ended before the file did";
  EXPECT_TRUE(caught);
  // WTERMSIG has a meaning only for a process ended by a signal. A handler that merely exited
  // would fail here.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace tkv
