// tkvtool accumulate and series on the command line: sums against the core's
// planes, the result line, saturation, frame ranges, bad frames stopping the
// work (nothing written) or skipped and listed, the progress bar on a
// terminal only, and Ctrl-C leaving no partial output.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "arith/ChangePoint.h"
#include "arith/SeriesPass.h"
#include "core/LightCurveTable.h"
#include "core/PlaneStats.h"
#include "core/RegionFile.h"
#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

namespace fs = std::filesystem;
using testing::ExpectToolFails;
using testing::FolderEntries;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolFailureCase;
using testing::ToolRun;

// The text is written byte for byte, with no line ending added, so callers put in each newline
// themselves.
void WriteText(const std::string& path, const std::string& text) {
  testing::WriteBytes(path, {text.begin(), text.end()});
}

// Keeps each frame both on disk for the tool and in memory for the expected values, which are
// worked out here without the tool's own summing.
class SeriesTool : public ::testing::Test {
 protected:
  // Frames f1.tkv .. f6.tkv in "frames": Poisson counts with a block that
  // passes 65,535 when five or more frames are summed.
  void SetUp() override {
    fs::create_directory(folder.File("frames"));
    // One generator runs through all six frames, so they differ from each other and a sum over the
    // wrong frames is noticed.
    std::mt19937_64 random(77);
    for (int i = 1; i <= 6; ++i) {
      CountPlane plane = testing::PoissonImage(0.4, random);
      // The block has 5 * 4 = 20 pixels. Four frames give 56,000, which still fits in 16 bits;
      // five give 70,000, which does not.
      for (int y = 10; y < 14; ++y)
        for (int x = 30; x < 35; ++x) plane.Set(x, y, 14000);
      HeaderBlock header{};
      // The header carries the number of its frame, so a test can tell whose header an output got.
      header[1] = static_cast<std::uint8_t>(i);
      WriteTkvFile(Frame(i), header, plane);
      frames.push_back(plane);
    }
  }

  std::string Frame(int n) const { return folder.File("frames/f" + std::to_string(n) + ".tkv"); }

  // Frames first..last (from 1) summed and held at 65,535.
  CountPlane Sum(int first, int last) const {
    // The total is kept in 32 bits and cut only at the end. In 16 bits the block of six frames,
    // 84,000, would wrap round to 18,464 instead of stopping at 65,535.
    CountPlane sum;
    for (int p = 0; p < PlaneSize; ++p) {
      std::uint32_t total = 0;
      for (int i = first; i <= last; ++i) total += frames[i - 1].Data()[p];
      sum.MutableData()[p] = static_cast<std::uint16_t>(std::min<std::uint32_t>(total, 65535));
    }
    return sum;
  }

  // Builds the text the way the tool prints it, with the photon total as a whole number, so
  // results can be compared as strings.
  static std::string StatsOf(const CountPlane& plane) {
    const PlaneStats stats = ComputePlaneStats(plane);
    return "nonzero=" + std::to_string(stats.NonZeroCount) +
           " total=" + std::to_string(static_cast<std::int64_t>(stats.TotalPhotons));
  }

  TempFolder folder;
  // Counted from 0, while file names and frame ranges count from 1: frames[0] is f1.tkv.
  std::vector<CountPlane> frames;
};

TEST_F(SeriesTool, AccumulateWritesTheSumWithTheFirstFramesHeader) {
  const std::string out = folder.File("sum.tkv");
  // Frames 2 to 4 bring the block to 42,000, so nothing saturates and standard error must stay
  // empty.
  ToolRun run = RunTool(
      {"accumulate", folder.File("frames"), "--first", "2", "--last", "4", "--output", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  CountPlane read;
  HeaderBlock header{};
  ReadTkvFile(out, read, KeepHeader(header));
  EXPECT_EQ(read, Sum(2, 4));
  // The header comes from the first frame of the range, not from the first of the folder.
  EXPECT_EQ(header[1], 2);
  EXPECT_EQ(run.out, "frames=3 " + StatsOf(Sum(2, 4)) + "\n");
  EXPECT_EQ(run.err, "");

  // All six: the block passes 65,535 and its 20 pixels are named.
  run = RunTool({"accumulate", folder.File("frames"), "--output", out});
  // Saturation is a warning on standard error; the exit code stays 0 and the result line is
  // printed as usual. The output of the first run is replaced.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ReadTkvFile(out, read, SkipHeader);
  EXPECT_EQ(read, Sum(1, 6));
  EXPECT_EQ(run.out, "frames=6 " + StatsOf(Sum(1, 6)) + "\n");
  EXPECT_EQ(run.err, "tkvtool: " + out +
                         ": 20 pixels summed past 65535 are stored as 65535 (a .fits output "
                         "keeps the whole sum)\n");
}

TEST_F(SeriesTool, AccumulateTakesListsAndFilesInTheOrderGiven) {
  // The list puts frame 5 before frame 3, and its line with # is no frame. The series is then f1,
  // f5, f3, and --last 2 keeps f1 and f5. Sorting the names would give f1 and f3 and a different
  // sum.
  WriteText(folder.File("list.txt"), "# two frames\n" + Frame(5) + "\n" + Frame(3) + "\n");
  const ToolRun run = RunTool({"accumulate", Frame(1), folder.File("list.txt"), "--output",
                               folder.File("sum.tkv"), "--last", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  CountPlane read;
  ReadTkvFile(folder.File("sum.tkv"), read, SkipHeader);
  CountPlane expected;
  for (int p = 0; p < PlaneSize; ++p)
    expected.MutableData()[p] = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(std::uint32_t{frames[0].Data()[p]} + frames[4].Data()[p], 65535));
  EXPECT_EQ(read, expected);
}

TEST_F(SeriesTool, ABadFrameStopsBeforeAnythingIsWrittenUnlessSkipped) {
  // The header and the start of the counts remain, so the frame opens well and proves bad only by
  // its length.
  fs::resize_file(Frame(3), 5000);
  const std::string out = folder.File("sum.tkv");
  // An output from an earlier run must outlive a run that fails, so the target may not be emptied
  // or replaced before the sum is complete.
  WriteText(out, "a former file");
  ToolRun run = RunTool({"accumulate", folder.File("frames"), "--output", out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tkvtool: " + Frame(3) + ": frame 3: ends early: 5000 of 614656 bytes\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(testing::ReadBytes(out), std::vector<std::uint8_t>({'a', ' ', 'f', 'o', 'r', 'm', 'e',
                                                                'r', ' ', 'f', 'i', 'l', 'e'}));

  // A skipped frame keeps its place in the count: --last 4 means frames 1 to 4, of which 1, 2 and
  // 4 are summed, and the result line says frames=3.
  run = RunTool(
      {"accumulate", folder.File("frames"), "--last", "4", "--skip-bad-frames", "--output", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The message is that of the stopped run with "(skipped)" added. Three frames do not saturate
  // the block, so no second line follows.
  EXPECT_EQ(run.err,
            "tkvtool: " + Frame(3) + ": frame 3: ends early: 5000 of 614656 bytes (skipped)\n");
  CountPlane read, expected;
  ReadTkvFile(out, read, SkipHeader);
  for (int p = 0; p < PlaneSize; ++p)
    expected.MutableData()[p] = static_cast<std::uint16_t>(std::min<std::uint32_t>(
        std::uint32_t{frames[0].Data()[p]} + frames[1].Data()[p] + frames[3].Data()[p], 65535));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(run.out, "frames=3 " + StatsOf(expected) + "\n");
}

// The light curve and change points the core gives for the frames.
std::pair<std::string, std::string> CoreTables(const std::string& folder,
                                               const std::string& regionFile, FrameRange range,
                                               Binning binning, const LightCurveOptions& options,
                                               std::size_t baseline) {
  // The regions are read from the same file the tool gets, so both sides work from one definition.
  const RegionSet regions(ReadRegionFile(regionFile).Regions);
  const SeriesPhotons photons =
      MeasureSeries(FrameSeries::OfFolder(folder), regions, range, binning);
  // A region without a change point adds no row, so this table can be a header alone.
  std::vector<TableRow> changes;
  for (std::size_t r = 0; r < regions.Size(); ++r)
    if (const auto change = FindChangePoint(photons, r, baseline, options.Confidence))
      changes.push_back(ChangePointRow(*change, photons, regions.Regions()[r], options.Timing));
  // Each point worked out on its own, none shared.
  const bool withRate = options.Timing.IntervalSeconds.has_value();
  // Rows go bin by bin, with the regions in file order inside each bin. The test compares whole
  // texts, so the tool must use the same order.
  std::vector<TableRow> rows;
  for (std::size_t row = 0; row < photons.Bins.size(); ++row)
    for (std::size_t r = 0; r < regions.Size(); ++r)
      rows.push_back(LightCurveRow(LightCurvePointOf(photons, row, r, options),
                                   regions.Regions()[r], withRate));
  // The header and the rows must get the same withRate, or the columns would not line up.
  return {FormatTable(LightCurveHeader(withRate), rows, TableSeparator::Comma),
          FormatTable(ChangePointHeader(), changes, TableSeparator::Comma)};
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST_F(SeriesTool, SeriesPrintsTheCoresLightCurveAndWritesItsChangePoints) {
  // The three regions differ in kind: a box with a label, a circle marked as background and a
  // plain circle.
  WriteText(folder.File("r.reg"),
            "image\nbox(32,469,10,8,0) # text={block}\ncircle(300,200,30) # background\n"
            "circle(500,100,12.5)\n");
  // Options is what the tool is given; the other members say the same to the core and have to be
  // changed together with it.
  struct Case {
    std::vector<std::string> Options;
    FrameRange Range;
    Binning Bins;
    LightCurveOptions Numbers;
    std::size_t Baseline;
  };
  // A range that ends in 0 goes with a command line without --last and runs to the end of the
  // series. The first case pins the defaults, among them a baseline of 5. Six frames in bins of 2
  // make three rows a region; a moving sum of 3 over frames 2 to 6 makes three as well: 2..4, 3..5
  // and 4..6.
  const Case cases[] = {
      {{}, {1, 0}, {}, {}, 5},
      {{"--bin", "2", "--interval", "0.5", "--baseline", "1"},
       {1, 0},
       {BinKind::Bins, 2},
       {DefaultConfidence, FrameTiming{0.5}},
       1},
      {{"--moving", "3", "--confidence", "0.95", "--first", "2", "--baseline", "1"},
       {2, 0},
       {BinKind::Moving, 3},
       {0.95, {}},
       1},
  };
  for (const Case& c : cases) {
    // Every case writes c.csv again, so the comparison below also shows that a former table is
    // replaced as a whole.
    std::vector<std::string> args = {"series",    folder.File("frames"),
                                     "--regions", folder.File("r.reg"),
                                     "--changes", folder.File("c.csv")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto [table, changes] = CoreTables(folder.File("frames"), folder.File("r.reg"), c.Range,
                                             c.Bins, c.Numbers, c.Baseline);
    EXPECT_EQ(run.out, table);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadText(folder.File("c.csv")), changes);
  }
  // --output writes the file and prints nothing.
  const ToolRun run = RunTool({"series", folder.File("frames"), "--regions", folder.File("r.reg"),
                               "--output", folder.File("out.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadText(folder.File("out.csv")),
            CoreTables(folder.File("frames"), folder.File("r.reg"), {1, 0}, {}, {}, 5).first);
}

TEST_F(SeriesTool, SeriesListsTheFramesItSkips) {
  WriteText(folder.File("r.reg"), "image\ncircle(300,200,30)\n");
  // An empty file has not even a header, and it is still a bad frame that can be skipped rather
  // than an error that ends the run.
  fs::resize_file(Frame(2), 0);
  const ToolRun run = RunTool({"series", folder.File("frames"), "--regions", folder.File("r.reg"),
                               "--bin", "3", "--skip-bad-frames"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "tkvtool: " + Frame(2) + ": frame 2: ends early: 0 of 614656 bytes (skipped)\n");
  // The first bin holds frames 1..3 with frame 2 left out.
  const RegionSet regions(ReadRegionFile(folder.File("r.reg")).Regions);
  // Only frames 1 and 3 count: the gap is neither filled nor scaled up to three frames.
  const std::int64_t expected =
      regions.Measure(frames[0])[0].Values.Photons + regions.Measure(frames[2])[0].Values.Photons;
  // The row starts with 1,1,3,2: the bin still spans frames 1 to 3, but two were used. The pixel
  // count is that of a single frame, since summing frames does not enlarge the region. The leading
  // newline ties the match to the start of a row.
  EXPECT_NE(
      run.out.find("\n1,1,3,2,1,," + std::to_string(regions.Measure(frames[0])[0].Values.Pixels) +
                   "," + std::to_string(expected) + ","),
      std::string::npos)
      << run.out;
}

// Has a small folder of its own instead of the six frames of SeriesTool, since these cases fail
// before any sum matters.
class SeriesToolFailures : public ::testing::TestWithParam<ToolFailureCase> {};

TEST_P(SeriesToolFailures, SayWhatIsWrongAndWriteNothing) {
  TempFolder folder;
  fs::create_directory(folder.File("empty"));
  fs::create_directory(folder.File("frames"));
  // A single frame makes the series 1..1, which is what the case of a moving sum over two frames
  // and the case starting at frame 2 rely on.
  WriteTkvFile(folder.File("frames/a.tkv"), HeaderBlock{}, CountPlane{});
  WriteText(folder.File("names-a-folder.txt"), folder.File("frames") + "\n");
  WriteText(folder.File("r.reg"), "image\ncircle(100,100,5)\n");
  WriteText(folder.File("bad.reg"), "image\ncircle(100,100,-5)\n");
  ::mkfifo(folder.File("pipe.tkv").c_str(), 0600);
  // Nothing writes to pipe.tkv, so a plain open for reading would block. The tool has to recognise
  // the pipe without that, or this case would hang instead of failing.
  ExpectToolFails(folder, GetParam());
  EXPECT_FALSE(fs::exists(folder.File("out.tkv")));
}

// Code 2 is for options that are wrong in themselves, such as frame 0; code 1 is for options that
// do not fit the files. With --first 2 and no --last the range ends at the last frame, here 1,
// hence the 2..1 in the message.
INSTANTIATE_TEST_SUITE_P(
    Table, SeriesToolFailures,
    ::testing::Values(
        ToolFailureCase{
            "series without regions", {"series", "@frames"}, 2, "tkvtool: --regions is required"},
        ToolFailureCase{"bad region file",
                        {"series", "@frames", "--regions", "@bad.reg"},
                        1,
                        "tkvtool: @bad.reg: line 2: a width, height or radius is negative"},
        ToolFailureCase{"bins and moving",
                        {"series", "@frames", "--regions", "@r.reg", "--bin", "2", "--moving", "2"},
                        2,
                        "tkvtool: --bin excludes --moving"},
        ToolFailureCase{"moving wider than the frames",
                        {"series", "@frames", "--regions", "@r.reg", "--moving", "2"},
                        1,
                        "tkvtool: frames 1..1 are fewer than the 2 of a moving sum"},
        ToolFailureCase{"interval 0",
                        {"series", "@frames", "--regions", "@r.reg", "--interval", "0"},
                        2,
                        "tkvtool: --interval: '0' is not a number of seconds above 0 (up to 1e9)"},
        ToolFailureCase{
            "confidence 1",
            {"series", "@frames", "--regions", "@r.reg", "--confidence", "1"},
            2,
            "tkvtool: --confidence: '1': a confidence level must be above 0 and below 1, "
            "such as 0.6827 or 0.95"},
        ToolFailureCase{"folder without frames",
                        {"accumulate", "@empty", "--output", "@out.tkv"},
                        1,
                        "tkvtool: @empty: holds no frame (no .tkv file)"},
        ToolFailureCase{"list naming a folder",
                        {"accumulate", "@names-a-folder.txt", "--output", "@out.tkv"},
                        1,
                        "tkvtool: @frames: frame 1: is a folder, not a frame"},
        ToolFailureCase{"fifo",
                        {"accumulate", "@pipe.tkv", "--output", "@out.tkv"},
                        1,
                        "tkvtool: @pipe.tkv: frame 1: is not a regular file (a pipe or a "
                        "device cannot be read again)"},
        ToolFailureCase{"range beyond the series",
                        {"accumulate", "@frames", "--first", "2", "--output", "@out.tkv"},
                        1,
                        "tkvtool: frames 2..1 are not within 1..1"},
        ToolFailureCase{"frame 0",
                        {"accumulate", "@frames", "--first", "0", "--output", "@out.tkv"},
                        2,
                        "tkvtool: --first: '0' is out of range 1..2147483647"},
        ToolFailureCase{"other output",
                        {"accumulate", "@frames", "--output", "@out.png"},
                        2,
                        "tkvtool: --output: '@out.png' must end in .tkv or .fits"}),
    [](const ::testing::TestParamInfo<ToolFailureCase>& info) {
      // GoogleTest takes only letters, digits and underscores in these names: "interval 0" becomes
      // "interval_0". Names must still differ after the change.
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Runs tkvtool with `args` on a pseudo-terminal (its standard error): once
// the progress bar shows, sends SIGINT; gives how it ended and what the
// terminal showed.
std::pair<int, std::string> InterruptOnTerminal(const std::vector<std::string>& args) {
  int master = -1;
  // The child gets the new terminal as its standard input, output and error, so what is read from
  // master mixes the result line with the progress bar.
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    // An ignored signal stays ignored across execv(), so a test run started with SIGINT ignored
    // would pass that on and the tool could not be interrupted.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_DFL);
    // execv() wants pointers to non-const characters. They point into args, which stays alive
    // until the program is replaced.
    std::vector<char*> argv{const_cast<char*>(TKVTOOL_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // The list must end with a null pointer. If execv() returns, it has failed, and _exit(127)
    // ends the child without running the exit handlers copied from the test process.
    argv.push_back(nullptr);
    ::execv(TKVTOOL_PATH, argv.data());
    ::_exit(127);
  }
  std::string shown;
  bool sent = false;
  char buffer[4096];
  // Reading goes on after the signal, both to collect the last output and to keep the child from
  // blocking on a full terminal buffer.
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    // On Linux, reading the master fails with EIO once the child's side is closed, so an error is
    // the normal end here.
    if (got < 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
    // The search covers all text so far and not just the last read, because a read may end in the
    // middle of the word. The flag keeps it to one SIGINT.
    if (!sent && shown.find(" frames") != std::string::npos) {
      ::kill(child, SIGINT);
      sent = true;
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Follows the shell's convention: death by SIGINT, signal 2, gives 130. A program that exits
  // with 130 itself gives the same value.
  return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), shown};
}

TEST_F(SeriesTool, ProgressShowsOnATerminalAndCtrlCLeavesNoPartialOutput) {
  // One frame named 30,000 times: long enough to be interrupted.
  std::string list;
  // The list names 30,000 * 614,656 bytes, about 18 GB, while the disk holds the frame only once.
  for (int i = 0; i < 30000; ++i) list += Frame(1) + "\n";
  WriteText(folder.File("long.txt"), list);
  // The output has a folder to itself, so a temporary file written beside it would be seen by the
  // check for an empty folder.
  const std::string out = folder.File("out/sum.tkv");
  fs::create_directory(folder.File("out"));
  const auto [status, shown] =
      InterruptOnTerminal({"accumulate", folder.File("long.txt"), "--output", out});
  EXPECT_EQ(status, 128 + SIGINT) << shown;
  // The total in the bar shows that the list was read and the sum was under way when the signal
  // came.
  EXPECT_NE(shown.find("/30000 frames"), std::string::npos) << shown;
  EXPECT_TRUE(FolderEntries(folder.Path() / "out").empty()) << "no file, no temporary file";

  // Without a terminal there is no bar.
  const ToolRun run =
      RunTool({"accumulate", folder.File("frames"), "--output", folder.File("sum.tkv")});
  // Standard error is captured here and must hold exactly the saturation warning, so any trace of
  // a bar would fail the comparison.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("sum.tkv") +
                         ": 20 pixels summed past 65535 are stored as 65535 (a .fits output "
                         "keeps the whole sum)\n");
}

}  // namespace
}  // namespace tkv
