// Every command that reads and writes files refuses to write over one of its
// own inputs, however the output is spelled: the same name, "./", "..", a
// hard link or a symbolic link. Nothing is read or written then.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

namespace fs = std::filesystem;
using testing::ExpectToolFails;
using testing::TempFolder;
using testing::ToolFailureCase;

// Every regular file of the folder (links followed) with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Contents(const TempFolder& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  // The iterator does not enter linked folders, but is_regular_file() follows links, so link.tkv
  // and the other links each appear under their own name with the bytes of their target.
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
    if (entry.is_regular_file())
      files[entry.path().string()] = testing::ReadBytes(entry.path().string());
  return files;
}

// Each case gets a fresh folder in which one TKV file can be reached under several names; the
// parameter holds the command line, the exit code and the message.
class OutputIsInput : public ::testing::TestWithParam<ToolFailureCase> {
 protected:
  void SetUp() override {
    std::mt19937_64 random(3);
    auto plane = std::make_unique<CountPlane>(testing::ScatteredPhotons(500, random));
    // Both files hold the same bytes, so a message that names IMAGE1 rather than IMAGE2 has to
    // come from the identity of the file and not from its content.
    WriteTkvFile(folder.File("one.tkv"), HeaderBlock{}, *plane);
    WriteTkvFile(folder.File("two.tkv"), HeaderBlock{}, *plane);
    // A fatal failure in SetUp() keeps the test body from running, so no import case goes on
    // without i.png.
    ASSERT_EQ(testing::RunTool({"export", folder.File("one.tkv"), "--output", folder.File("i.png")})
                  .exitCode,
              0);
    // The system looks up sub on its way through sub/../one.tkv, so without this folder that
    // spelling would lead to no file.
    fs::create_directory(folder.File("sub"));
    // A hard link shares the inode but not the name: resolving paths never turns hard.tkv into
    // one.tkv.
    fs::create_hard_link(folder.File("one.tkv"), folder.File("hard.tkv"));
    // A relative target is looked up from the folder of the link, not from the working directory.
    fs::create_symlink("one.tkv", folder.File("link.tkv"));
    // The links end in what their commands accept as output, .bmp for render, .fits for export and
    // .tkv for import. With another ending the extension check would refuse the name first, with
    // code 2.
    fs::create_symlink("sub/../one.tkv", folder.File("link.bmp"));
    fs::create_symlink(folder.File("one.tkv"), folder.File("link.fits"));
    fs::create_symlink("i.png", folder.File("png.tkv"));
  }

  TempFolder folder;
};

TEST_P(OutputIsInput, IsRefusedBeforeAnythingIsWritten) {
  // Both snapshots are taken after SetUp() and before the tool runs, so the links and the exported
  // picture count as present from the start.
  const auto before = Contents(folder);
  const auto entries = testing::FolderEntries(folder.Path());
  ExpectToolFails(folder, GetParam());
  EXPECT_EQ(Contents(folder), before) << "a file changed";
  EXPECT_EQ(testing::FolderEntries(folder.Path()), entries) << "a file was made or removed";
}

// Code 1 goes with an output that is an input. The last case is refused with code 2 although its
// output is its input too, which pins that the extension is checked first. In SumThroughHardLink
// the inputs are swapped, so that IMAGE2 has to be named.
INSTANTIATE_TEST_SUITE_P(
    Commands, OutputIsInput,
    ::testing::Values(
        ToolFailureCase{"DiffOverImage1",
                        {"diff", "@one.tkv", "@two.tkv", "--output", "@one.tkv"},
                        1,
                        "tkvtool: --output '@one.tkv' is the same file as IMAGE1 '@one.tkv'"},
        ToolFailureCase{"SumOverImage2ThroughDot",
                        {"sum", "@one.tkv", "@two.tkv", "--output", "@./two.tkv"},
                        1,
                        "tkvtool: --output '@./two.tkv' is the same file as IMAGE2 '@two.tkv'"},
        ToolFailureCase{"DiffThroughDotDot",
                        {"diff", "@one.tkv", "@two.tkv", "--output", "@sub/../one.tkv"},
                        1,
                        "tkvtool: --output '@sub/../one.tkv' is the same file as IMAGE1 "
                        "'@one.tkv'"},
        ToolFailureCase{"SumThroughHardLink",
                        {"sum", "@two.tkv", "@one.tkv", "--output", "@hard.tkv"},
                        1,
                        "tkvtool: --output '@hard.tkv' is the same file as IMAGE2 '@one.tkv'"},
        ToolFailureCase{"DiffThroughSymbolicLink",
                        {"diff", "@one.tkv", "@two.tkv", "--output", "@link.tkv"},
                        1,
                        "tkvtool: --output '@link.tkv' is the same file as IMAGE1 '@one.tkv'"},
        ToolFailureCase{"RenderOverItsFile",
                        {"render", "@one.tkv", "--output", "@link.bmp"},
                        1,
                        "tkvtool: --output '@link.bmp' is the same file as FILE '@one.tkv'"},
        ToolFailureCase{"ExportOverItsFile",
                        {"export", "@hard.tkv", "--output", "@link.fits"},
                        1,
                        "tkvtool: --output '@link.fits' is the same file as FILE '@hard.tkv'"},
        ToolFailureCase{"ImportOverItsImage",
                        {"import", "@i.png", "--output", "@png.tkv"},
                        1,
                        "tkvtool: --output '@png.tkv' is the same file as IMAGE '@i.png'"},
        ToolFailureCase{"ImportOverItsHeader",
                        {"import", "@i.png", "--output", "@one.tkv", "--header-from", "@link.tkv"},
                        1,
                        "tkvtool: --output '@one.tkv' is the same file as --header-from "
                        "'@link.tkv'"},
        ToolFailureCase{"ImportWritesOnlyTkv",
                        {"import", "@i.png", "--output", "@i.png"},
                        2,
                        "tkvtool: --output: '@i.png' must end in .tkv"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
