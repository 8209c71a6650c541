// The folder-pairing rule and the conflict check of batches. tkvtool's and
// the Python module's tests run the same rule through their front ends.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/FolderPairs.h"
#include "core/IoError.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"

namespace tkv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void Touch(const std::string& path) {
  testing::WriteBytes(path, {'x'});
}

TEST(PairFolders, PairsTkvFilesByExactNameSortedAndReportsTheRest) {
  TempFolder folder;
  for (const char* name : {"one", "two"}) fs::create_directory(folder.File(name));
  for (const char* name : {"one/b.tkv", "one/A.TKV", "one/c.tkv", "one/notes.txt", "one/only1.tkv",
                           "two/b.tkv", "two/A.TKV", "two/C.tkv", "two/notes.txt"})
    Touch(folder.File(name));
  fs::create_directory(folder.File("one/folder.tkv"));
  fs::create_directory(folder.File("two/folder.tkv"));
  // A link that leads nowhere still makes a pair: reading it then fails and
  // is reported, rather than the name vanishing from the batch.
  fs::create_symlink(folder.File("nowhere.tkv"), folder.File("one/dangling.tkv"));
  Touch(folder.File("two/dangling.tkv"));

  const std::string one = folder.File("one"), two = folder.File("two"), out = folder.File("out");
  const FolderPairing pairing = PairFolders(one, two, out);
  const std::vector<ImagePair> expected = {
      {one + "/A.TKV", two + "/A.TKV", out + "/A.TKV"},
      {one + "/b.tkv", two + "/b.tkv", out + "/b.tkv"},
      {one + "/dangling.tkv", two + "/dangling.tkv", out + "/dangling.tkv"},
  };
  EXPECT_EQ(pairing.Pairs, expected);
  ASSERT_EQ(pairing.Unpaired.size(), 3u);
  EXPECT_EQ(pairing.Unpaired[0].Path, two + "/C.tkv");
  EXPECT_EQ(pairing.Unpaired[0].Message, "no file of that name in " + one);
  EXPECT_EQ(pairing.Unpaired[1].Path, one + "/c.tkv");
  EXPECT_EQ(pairing.Unpaired[1].Message, "no file of that name in " + two);
  EXPECT_EQ(pairing.Unpaired[2].Path, one + "/only1.tkv");
  EXPECT_FALSE(fs::exists(out)) << "pairing makes nothing";
}

// A link inside an input folder can lead into the output folder: one pair's
// output would then be another's input, which the rule refuses by name.
TEST(PairFolders, RefusesPairsThatWouldWriteAFileAnotherReads) {
  TempFolder folder;
  for (const char* name : {"one", "two", "out"}) fs::create_directory(folder.File(name));
  Touch(folder.File("one/a.tkv"));
  Touch(folder.File("two/a.tkv"));
  Touch(folder.File("out/b.tkv"));
  fs::create_symlink("../out/b.tkv", folder.File("one/b.tkv"));
  Touch(folder.File("two/b.tkv"));
  try {
    PairFolders(folder.File("one"), folder.File("two"), folder.File("out"));
    ADD_FAILURE() << "not refused";
  } catch (const PairingError& e) {
    EXPECT_EQ(e.FileName(), "");
    EXPECT_EQ(std::string(e.what()), "the pair 'b.tkv' writes '" + folder.File("out/b.tkv") +
                                         "', which it reads as IMAGE1 (as '" +
                                         folder.File("one/b.tkv") + "')");
  }
}

// Lists that must run: one file read by many pairs (a shared background) or
// as both images of a pair, and outputs that differ only by folder.
TEST(FindPairConflict, ReadingOneFileManyTimesIsNoConflict) {
  TempFolder folder;
  fs::create_directory(folder.File("x"));
  Touch(folder.File("a.tkv"));
  Touch(folder.File("b.tkv"));
  const std::vector<ImagePair> pairs = {
      {folder.File("a.tkv"), folder.File("b.tkv"), folder.File("d.tkv")},
      {folder.File("a.tkv"), folder.File("b.tkv"), folder.File("x/d.tkv")},
      {folder.File("b.tkv"), folder.File("b.tkv"), folder.File("e.tkv")},
  };
  EXPECT_EQ(FindPairConflict(pairs), std::nullopt);
}

TEST(MakeOutputFolder, MakesMissingFoldersAndSaysWhatIsInTheWay) {
  TempFolder folder;
  MakeOutputFolder(folder.File("new/deeper"));
  EXPECT_TRUE(fs::is_directory(folder.File("new/deeper")));
  MakeOutputFolder(folder.File("new/deeper/"));  // already there

  Touch(folder.File("file"));
  struct Case {
    std::string path, message;
  };
  for (const Case& c :
       {Case{folder.File("file"), "exists and is not a folder"},
        Case{folder.File("file/"), "exists and is not a folder"},
        Case{folder.File("file/a/b"), "'" + folder.File("file") + "' is not a folder"}}) {
    try {
      MakeOutputFolder(c.path);
      ADD_FAILURE() << c.path;
    } catch (const PairingError& e) {
      EXPECT_EQ(e.FileName(), c.path);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Permission bits do not bind root, so this runs as the unprivileged account.
TEST(MakeOutputFolder, AFolderThatMayNotBeMadeIsAccessDenied) {
  TempFolder folder;
  fs::create_directory(folder.File("locked"));
  fs::permissions(folder.Path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  const std::string target = folder.File("locked/out");
  const auto outcome = testing::RunInChild(
      [&] {
        try {
          MakeOutputFolder(target);
        } catch (const IoError& e) {
          return e.Code() == FileAccessDenied && e.FileName() == target ? 1 : 2;
        } catch (...) {
          return 3;
        }
        return 0;
      },
      true);
  EXPECT_EQ(outcome, (testing::ChildOutcome{1, 0}));
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace tkv
