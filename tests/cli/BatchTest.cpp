// diff and sum over many pairs: every pair as its single run would give it,
// failures reported by file while the batch goes on, progress only on a
// terminal.

#include <gtest/gtest.h>

#include <algorithm>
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
using testing::RunTool;
using testing::TempFolder;
using testing::ToolFailureCase;
using testing::ToolRun;

// Several tests spell this number out, as in "1 of 4 pairs failed" or the loops over pairs 1, 3
// and 4, so it cannot change alone.
constexpr int Pairs = 4;

// Gives each test two folders with matching names, p1.tkv to p4.tkv, and Single, whose one-pair
// run supplies the line and bytes a batch result is held against. Expected pixels are thus
// computed by the tool itself, not written out by hand.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    // One seeded generator feeds the eight images in turn, so they are the same in each run of the
    // test and differ from pair to pair.
    std::mt19937_64 random(21);
    std::filesystem::create_directory(folder.File("in1"));
    std::filesystem::create_directory(folder.File("in2"));
    for (int i = 1; i <= Pairs; ++i) {
      auto one = std::make_unique<CountPlane>(testing::ScatteredPhotons(4000, random));
      auto two = std::make_unique<CountPlane>(testing::ScatteredPhotons(3000, random));
      // The planted pixel of pair i holds 10 * i photons and sets how many scans a difference
      // takes: pair 4 has 40 at (20, 7) and needs 41 scans, the number ProgressOnlyOnATerminal
      // looks for.
      two->Set(5 * i, 7, static_cast<std::uint16_t>(10 * i));
      HeaderBlock header{};
      // Image 1 of pair i has a header filled with the byte i, image 2 a header of zeros. An
      // output that carried another pair's header would therefore differ from the single run's
      // file.
      header.fill(static_cast<std::uint8_t>(i));
      WriteTkvFile(Image1(i), header, *one);
      WriteTkvFile(Image2(i), HeaderBlock{}, *two);
    }
  }

  std::string Image1(int i) const { return folder.File("in1/p" + std::to_string(i) + ".tkv"); }
  std::string Image2(int i) const { return folder.File("in2/p" + std::to_string(i) + ".tkv"); }

  // Pair n lands on line n + 2 of the file, counted from 1, after a comment and an empty line. The
  // tab and the double space between names check that blanks of either kind and of any length
  // separate them. Each call overwrites the same file, so a test has one list at a time.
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
    // Each call writes this same file, so its bytes are read before returning; a later call cannot
    // change what an earlier one gave back.
    const std::string out = folder.File("single.tkv");
    const ToolRun run = RunTool({command, image1, image2, "--output", out});
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return {run.out, ReadBytes(out)};
  }

  // GoogleTest builds a new fixture object for each test. Tests that compare the folder's entries
  // count on it holding only in1, in2 and what they add themselves.
  TempFolder folder;
};

// One failed pair turns the exit code to 1, yet the lines of the other three still go to standard
// output, while the failure and the closing tally go to standard error.
TEST_F(Batch, AFailingPairInTheMiddleIsNamedAndTheOthersAreWritten) {
  std::filesystem::remove(Image2(2));
  std::vector<std::array<std::string, 3>> pairs;
  for (int i = 1; i <= Pairs; ++i)
    pairs.push_back({Image1(i), Image2(i), folder.File("d" + std::to_string(i) + ".tkv")});
  const std::string list = WriteList(pairs);

  // With 2 or 3 jobs a later pair may finish before an earlier one. The same expected text for
  // each setting means that lines come out in list order, not in the order of finishing.
  for (const char* jobs : {"1", "2", "3"}) {
    const ToolRun run = RunTool({"diff", "--pairs", list, "--distance", "3", "--jobs", jobs});
    EXPECT_EQ(run.exitCode, 1) << jobs;
    EXPECT_EQ(run.err,
              "tkvtool: " + Image2(2) + ": File not found\n" + "tkvtool: 1 of 4 pairs failed\n");
    std::string expected;
    for (int i : {1, 3, 4}) {
      const ToolRun single = RunTool(
          {"diff", Image1(i), Image2(i), "--distance", "3", "--output", folder.File("single.tkv")});
      // A batch line is the single run's line with its newline cut off, then a space, the output
      // name and a newline. The pairs vector counts from 0, so pair i is at i - 1.
      expected += single.out.substr(0, single.out.size() - 1) + " " + pairs[i - 1][2] + "\n";
      EXPECT_EQ(ReadBytes(pairs[i - 1][2]), ReadBytes(folder.File("single.tkv"))) << i;
    }
    EXPECT_EQ(run.out, expected) << "jobs " << jobs;
    // Index 1 is pair 2, the one that failed: not even an empty output may be left for it.
    EXPECT_FALSE(std::filesystem::exists(pairs[1][2]));
  }
}

// A worker reuses its planes: counts of an earlier pair must not show through
// where a later file ends early.
TEST_F(Batch, AShortFileAfterAFullOneReadsItsMissingCountsAsZero) {
  std::vector<std::uint8_t> bytes = ReadBytes(Image1(3));
  // Cut to a half and to a third of a full file, the two images end at different places, so there
  // is a stretch where image 1 still has data and image 2 has run out.
  bytes.resize(TkvFileSize / 2);
  testing::WriteBytes(folder.File("short1.tkv"), bytes);
  bytes = ReadBytes(Image2(3));
  bytes.resize(TkvFileSize / 3);
  testing::WriteBytes(folder.File("short2.tkv"), bytes);

  for (const char* command : {"diff", "sum"}) {
    // The full pair has to come first: it fills the planes with the counts that would show
    // through.
    const std::string list = WriteList(
        {{Image1(1), Image2(1), folder.File("full.tkv")},
         {folder.File("short1.tkv"), folder.File("short2.tkv"), folder.File("short.tkv")}});
    // A single job makes one worker take both pairs in turn. With two jobs the short pair could
    // get planes that no earlier pair had filled, and the test would prove nothing.
    const ToolRun run = RunTool({command, "--pairs", list, "--jobs", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // This run handles the short pair alone, so no earlier pair can have left counts behind.
    const auto [line, file] = Single(command, folder.File("short1.tkv"), folder.File("short2.tkv"));
    EXPECT_EQ(ReadBytes(folder.File("short.tkv")), file) << command;
    // Searched for rather than compared, as the output also holds the line of the full pair.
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
  // The folder "sums" does not exist yet, so the tool has to create it.
  const ToolRun run = RunTool({"sum", folder.File("in1"), folder.File("in2"), "--output", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected;
  for (int i = 1; i <= Pairs; ++i) {
    const std::string name = "p" + std::to_string(i) + ".tkv";
    const auto [line, file] = Single("sum", Image1(i), Image2(i));
    EXPECT_EQ(ReadBytes(out + "/" + name), file) << name;
    // The loop builds the lines in name order, p1 to p4, and the comparison below demands that
    // order whatever order the system lists the folders in.
    expected += line.substr(0, line.size() - 1) + " " + out + "/" + name + "\n";
  }
  EXPECT_EQ(run.out, expected);
}

// Batch already derives from ::testing::Test, so only WithParamInterface is added. TestWithParam
// would bring in Test a second time and make its members ambiguous.
class BatchUsage : public Batch, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(BatchUsage, ExitWithACodeAndAMessage) {
  testing::WriteBytes(folder.File("bad.list"),
                      {'a', ' ', 'b', ' ', 'c', '\n', 'a', ' ', 'b', '\n'});
  // An ordinary file that stands where an output folder, or the parent of one, is asked for.
  testing::WriteBytes(folder.File("file"), {'x'});
  std::filesystem::create_directory_symlink(folder.File("in1"), folder.File("link-to-in1"));
  ExpectToolFails(folder, GetParam());
  // These are exactly the entries made by SetUp and the lines above, at the top level only. A
  // refused command must not leave an output such as "o" or "o.tkv" behind.
  EXPECT_EQ(testing::FolderEntries(folder.Path()),
            (std::vector<std::string>{"bad.list", "file", "in1", "in2", "link-to-in1"}));
}

// Exit code 2 goes with arguments that clash, are absent or are out of range, and code 1 with a
// list or output path that fails once it is looked up. Four cases reach an input folder by its
// plain name, by "/.", through a symbolic link and through "..", so comparing the names as text
// would not be enough to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUsage,
    ::testing::Values(
        ToolFailureCase{"ListLineWithTwoNames",
                        {"diff", "--pairs", "@bad.list"},
                        1,
                        "tkvtool: @bad.list:2: expected three names: IMAGE1 IMAGE2 OUTPUT"},
        ToolFailureCase{
            "MissingList", {"sum", "--pairs", "@none"}, 1, "tkvtool: @none: File not found"},
        ToolFailureCase{"ListAndImages",
                        {"diff", "--pairs", "@bad.list", "@in1"},
                        2,
                        "tkvtool: IMAGE1 excludes --pairs"},
        ToolFailureCase{"FolderAndFile",
                        {"diff", "@in1", "@in2/p1.tkv", "--output", "@o"},
                        2,
                        "tkvtool: diff: IMAGE1 and IMAGE2 must both be files or both folders"},
        ToolFailureCase{"OutputIsAnInputFolder",
                        {"sum", "@in1", "@in2", "--output", "@in2"},
                        2,
                        "tkvtool: sum: the output folder must not be an input folder"},
        ToolFailureCase{"OutputIsAnInputFolderWithADot",
                        {"diff", "@in1", "@in2", "--output", "@in2/."},
                        2,
                        "tkvtool: diff: the output folder must not be an input folder"},
        ToolFailureCase{"OutputLinksToAnInputFolder",
                        {"diff", "@in1", "@in2", "--output", "@link-to-in1"},
                        2,
                        "tkvtool: diff: the output folder must not be an input folder"},
        ToolFailureCase{"OutputReachesAnInputFolderThroughDotDot",
                        {"diff", "@in1", "@in2", "--output", "@in2/../in1"},
                        2,
                        "tkvtool: diff: the output folder must not be an input folder"},
        ToolFailureCase{"OutputFolderIsAFile",
                        {"diff", "@in1", "@in2", "--output", "@file"},
                        1,
                        "tkvtool: @file: exists and is not a folder"},
        ToolFailureCase{"OutputFolderUnderAFile",
                        {"sum", "@in1", "@in2", "--output", "@file/out"},
                        1,
                        "tkvtool: @file/out: '@file' is not a folder"},
        ToolFailureCase{"NoJobs",
                        {"diff", "--pairs", "@bad.list", "--jobs", "0"},
                        2,
                        "tkvtool: --jobs: '0' is out of range 1..256"},
        ToolFailureCase{"NoImages",
                        {"sum", "--output", "@o.tkv"},
                        2,
                        "tkvtool: sum: give IMAGE1 and IMAGE2, or --pairs LIST"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list whose pairs would write one file twice, or write a file that a pair
// reads, would give a result that depends on which job comes first. It is
// refused before any work, naming both lines, whatever the spelling or link
// that leads to the file.
struct ConflictCase {
  // Also becomes the test's name in GoogleTest, which takes only letters, digits and underscores
  // and wants each name to be unique.
  const char* name;
  std::vector<std::array<std::string, 3>> lines;  // "@" starts a name in the folder
  const char* message;                            // after "tkvtool: LIST: "
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConflictCase. Without it a failure would print the case as raw bytes.
void PrintTo(const ConflictCase& c, std::ostream* os) {
  *os << c.name;
}

class BatchConflicts : public Batch, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(BatchConflicts, AreRefusedBeforeAnyWork) {
  const ConflictCase& c = GetParam();
  // No d.tkv exists, so the link dangles. Two outputs, one through the link and one direct, would
  // still end in the same file, which has to be noticed before that file is there.
  std::filesystem::create_symlink(folder.File("d.tkv"), folder.File("link.tkv"));
  // A hard link has no target to resolve: hard.tkv and in2/p3.tkv are two equal names of one file,
  // so only the identity of the file itself shows the clash, not its path.
  std::filesystem::create_hard_link(Image2(3), folder.File("hard.tkv"));
  auto inFolder = [&](std::string name) {
    return name[0] == '@' ? folder.File(name.substr(1)) : name;
  };
  // Comment lines and a blank line first, so that line numbers are not pair
  // numbers.
  std::vector<std::array<std::string, 3>> lines;
  for (const auto& line : c.lines)
    lines.push_back({inFolder(line[0]), inFolder(line[1]), inFolder(line[2])});
  const std::string list = WriteList(lines);
  // Taken after the links and the list are written, so that a difference can only come from the
  // tool.
  const auto before = testing::FolderEntries(folder.Path());
  for (const char* command : {"diff", "sum"}) {
    const ToolRun run = RunTool({command, "--pairs", list, "--jobs", "2"});
    EXPECT_EQ(run.exitCode, 1) << command;
    std::string message = "tkvtool: " + list + ": " + c.message + "\n";
    // Each pass replaces the first '@' left in the message, since a message can quote two names:
    // "writes '@in1/../d.tkv' ... (as '@d.tkv')" takes two passes. The loop ends when none is
    // left, which relies on the folder's own path holding no '@'.
    for (std::size_t at; (at = message.find('@')) != std::string::npos;)
      message.replace(at, 1, folder.Path().string() + "/");
    EXPECT_EQ(run.err, message);
    // No result line either: the earlier pairs of the list, sound in themselves, must not have
    // been run.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::FolderEntries(folder.Path()), before) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchConflicts,
    ::testing::Values(
        ConflictCase{"SameOutputTwice",
                     {{"@in1/p1.tkv", "@in2/p1.tkv", "@d.tkv"},
                      {"@in1/p2.tkv", "@in2/p2.tkv", "@x.tkv"},
                      {"@in1/p3.tkv", "@in2/p3.tkv", "@d.tkv"}},
                     "line 5 writes '@d.tkv', which line 3 also writes"},
        ConflictCase{"SameOutputSpelledTwoWays",
                     {{"@in1/p1.tkv", "@in2/p1.tkv", "@d.tkv"},
                      {"@in1/p2.tkv", "@in2/p2.tkv", "@in1/../d.tkv"}},
                     "line 4 writes '@in1/../d.tkv', which line 3 also writes (as '@d.tkv')"},
        ConflictCase{
            "SameOutputThroughADanglingLink",
            {{"@in1/p1.tkv", "@in2/p1.tkv", "@link.tkv"}, {"@in1/p2.tkv", "@in2/p2.tkv", "@d.tkv"}},
            "line 4 writes '@d.tkv', which line 3 also writes (as '@link.tkv')"},
        ConflictCase{
            "OutputIsALaterInput",
            {{"@in1/p1.tkv", "@in2/p1.tkv", "@d.tkv"}, {"@d.tkv", "@in2/p2.tkv", "@x.tkv"}},
            "line 3 writes '@d.tkv', which line 4 reads as IMAGE1"},
        ConflictCase{"OutputIsAnEarlierInput",
                     {{"@in1/p1.tkv", "@in2/p1.tkv", "@x.tkv"},
                      {"@in1/p2.tkv", "@in2/p2.tkv", "@in1/p1.tkv"}},
                     "line 4 writes '@in1/p1.tkv', which line 3 reads as IMAGE1"},
        ConflictCase{
            "OutputIsAnInputThroughAHardLink",
            {{"@in1/p1.tkv", "@in2/p3.tkv", "@x.tkv"}, {"@in1/p2.tkv", "@in2/p2.tkv", "@hard.tkv"}},
            "line 4 writes '@hard.tkv', which line 3 reads as IMAGE2 (as '@in2/p3.tkv')"},
        ConflictCase{"OutputIsItsOwnInput",
                     {{"@in1/p1.tkv", "@in2/p1.tkv", "@in2/./p1.tkv"}},
                     "line 3 writes '@in2/./p1.tkv', which it reads as IMAGE2 (as '@in2/p1.tkv')"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name the system would cut at a NUL byte names another file.
TEST_F(Batch, ANulByteInAListIsRefused) {
  const std::string good = Image1(1) + " " + Image2(1) + " " + folder.File("d.tkv") + "\n";
  std::string text = good + Image1(2) + " " + Image2(2) + " " + folder.File("out");
  // Appended as a char, because a NUL inside a string literal would end the text there. Cut at
  // this byte, the output name would become "out" instead of the name in the list.
  text += '\0';
  text += "put.tkv\n";
  testing::WriteBytes(folder.File("list"), {text.begin(), text.end()});
  const ToolRun run = RunTool({"diff", "--pairs", folder.File("list")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("list") + ":2: a name holds a NUL byte\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(testing::FolderEntries(folder.Path()),
            (std::vector<std::string>{"in1", "in2", "list"}));
}

// A comment is a line whose first non-blank character is '#'; a file whose
// name begins with '#' is written "./#...". A comment that names an existing
// file first may have been meant as a pair, and is noted.
TEST_F(Batch, CommentsAndNamesBeginningWithAHash) {
  // A copy of image 1 of pair 1, so that a run on it can be checked against a run on the original.
  std::filesystem::copy_file(Image1(1), folder.File("#one.tkv"));
  // Only the fourth line is a pair. In the third, the text after the tab is '#' followed by a full
  // path, which names no file, so the line is passed over without a note.
  const std::string text = "#one.tkv " + Image2(1) + " a.tkv\n" +              // noted
                           " \t# a comment with three words\n" +               // not noted
                           "\t#" + Image1(2) + " " + Image2(2) + " b.tkv\n" +  // no such file
                           "./#one.tkv " + Image2(1) + " c.tkv\n";
  testing::WriteBytes(folder.File("list"), {text.begin(), text.end()});
  // Names in the list are relative to the current folder: run in the test's.
  testing::RunOptions inFolder;
  inFolder.workingFolder = folder.Path();
  const ToolRun run = RunTool({"diff", "--pairs", "list"}, inFolder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "tkvtool: list:1: skipped as a comment, but '#one.tkv' is a file; write ./#one.tkv "
            "to use it\n");
  // The input is the original of the copied file, so the line and the bytes must agree. The output
  // name is shown as the list spells it, "c.tkv", without the folder.
  const auto [line, file] = Single("diff", Image1(1), Image2(1));
  EXPECT_EQ(run.out, line.substr(0, line.size() - 1) + " c.tkv\n");
  EXPECT_EQ(ReadBytes(folder.File("c.tkv")), file);
  EXPECT_FALSE(std::filesystem::exists(folder.File("a.tkv")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("b.tkv")));
}

// Two folders pair their TKV files by name. A name found in one folder only
// is a failed pair, whichever folder holds it; other files are left alone.
TEST_F(Batch, ANameInOneFolderOnlyIsAFailedPair) {
  // One rename breaks two pairs: p2.tkv is left without a partner in in2, and only-in-2.tkv has
  // none in in1. The names of both folders together are p1 to p4 and only-in-2, hence "2 of 5".
  std::filesystem::rename(Image2(2), folder.File("in2/only-in-2.tkv"));
  // The same name in both folders, so it would be paired if the ending did not matter.
  testing::WriteBytes(folder.File("in1/notes.txt"), {'x'});
  testing::WriteBytes(folder.File("in2/notes.txt"), {'y'});
  // A folder with the right ending is no TKV file: it counts neither as a pair nor as a failure.
  std::filesystem::create_directory(folder.File("in1/folder.tkv"));
  const std::string out = folder.File("out");
  const ToolRun run = RunTool({"sum", folder.File("in1"), folder.File("in2"), "--output", out});
  EXPECT_EQ(run.exitCode, 1);
  // Failures follow the order of names over both folders: "only-in-2" comes before "p2".
  EXPECT_EQ(run.err, "tkvtool: " + folder.File("in2/only-in-2.tkv") + ": no file of that name in " +
                         folder.File("in1") + "\n" + "tkvtool: " + Image1(2) +
                         ": no file of that name in " + folder.File("in2") + "\n" +
                         "tkvtool: 2 of 5 pairs failed\n");
  std::string expected;
  for (int i : {1, 3, 4}) {
    const std::string name = "p" + std::to_string(i) + ".tkv";
    const auto [line, file] = Single("sum", Image1(i), Image2(i));
    EXPECT_EQ(ReadBytes(out + "/" + name), file) << name;
    expected += line.substr(0, line.size() - 1) + " " + out + "/" + name + "\n";
  }
  EXPECT_EQ(run.out, expected);
  // Only the pairs that succeeded leave a file in the output folder.
  EXPECT_EQ(testing::FolderEntries(out), (std::vector<std::string>{"p1.tkv", "p3.tkv", "p4.tkv"}));
}

// Every result line is one line that ends in its output file, whatever the
// file's name holds: a newline, a backslash and other control characters
// are escaped, in results and in messages alike.
TEST_F(Batch, NamesAreEscapedSoEveryLineParses) {
  // The hex escape \x1b takes in as many hex digits as follow it; the '.' after it ends it at the
  // byte 1B.
  const std::string odd = "new\nline\\back\tslash\x1b.tkv";
  std::filesystem::rename(Image1(1), folder.File("in1/" + odd));
  std::filesystem::rename(Image2(1), folder.File("in2/" + odd));
  // Leaves two names without a partner, this one and p2.tkv in in1, so a message has to show a
  // newline too.
  std::filesystem::rename(Image2(2), folder.File("in2/bad\n.tkv"));
  const std::string out = folder.File("out");
  const ToolRun run = RunTool({"sum", folder.File("in1"), folder.File("in2"), "--output", out});
  EXPECT_EQ(run.exitCode, 1);
  // What the tool must print: each backslash is doubled here, so the text holds the two characters
  // \n where the name has a newline. The file on disk keeps the raw name, as the next check shows.
  const std::string escaped = "new\\nline\\\\back\\tslash\\x1b.tkv";
  const auto [line, file] = Single("sum", folder.File("in1/" + odd), folder.File("in2/" + odd));
  EXPECT_EQ(ReadBytes(out + "/" + odd), file);
  // The odd name sorts before p3 and p4, so its line is the first. A raw newline in it would cut
  // this piece short and fail the comparison.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
            line.substr(0, line.size() - 1) + " " + out + "/" + escaped + "\n");
  // Three lines for three results: the odd pair, p3 and p4.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
  EXPECT_NE(run.err.find("tkvtool: " + folder.File("in2/bad\\n.tkv") + ": no file of that name"),
            std::string::npos)
      << run.err;
}

// The bar goes to standard error only when it is a terminal: on a
// pseudo-terminal it shows pairs, or the scans of a single difference;
// otherwise nothing.
TEST_F(Batch, ProgressOnlyOnATerminal) {
  const std::string list = WriteList(
      {{Image1(1), Image2(1), folder.File("a.tkv")}, {Image1(2), Image2(2), folder.File("b.tkv")}});
  const std::vector<std::string> batch = {"diff", "--pairs", list};
  // RunTool captures standard error apart from the output and not through a terminal, so it must
  // stay empty here.
  ToolRun run = RunTool(batch);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::vector<std::string> single = {"diff", Image1(4), Image2(4), "--output",
                                           folder.File("c.tkv")};
  run = RunTool(single);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // The pseudo-terminal carries both streams, so bar and result lines arrive mixed in "out". They
  // are searched for separately, as the bar may be redrawn any number of times.
  const ToolRun batchScreen = testing::RunToolOnTerminal(batch);
  EXPECT_EQ(batchScreen.exitCode, 0);
  EXPECT_NE(batchScreen.out.find("] 2/2 pairs"), std::string::npos) << batchScreen.out;
  // The terminal turns each newline into a carriage return and a newline, hence "\r\n".
  EXPECT_NE(batchScreen.out.find("/a.tkv\r\n"), std::string::npos);
  // Image 2 of pair 4 holds 40 photons in its fullest pixel: 41 scans.
  const ToolRun singleScreen = testing::RunToolOnTerminal(single);
  EXPECT_EQ(singleScreen.exitCode, 0);
  EXPECT_NE(singleScreen.out.find("scan "), std::string::npos) << singleScreen.out;
  EXPECT_NE(singleScreen.out.find("/41"), std::string::npos) << singleScreen.out;
  // This comes from the result line rather than the bar. The space after 41 keeps a longer number
  // such as 410 from matching.
  EXPECT_NE(singleScreen.out.find("scans=41 "), std::string::npos) << singleScreen.out;
}

}  // namespace
}  // namespace tkv
