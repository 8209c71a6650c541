// Work files: what is written reads back the same, damaged and foreign files
// are refused with their reason, and the images they name are checked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/IoError.h"
#include "core/RegionFile.h"
#include "core/Sha256.h"
#include "core/WorkFile.h"
#include "core/WorkImageCheck.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Copies the characters as raw bytes. A literal passed here is measured up to its first NUL, so
// data with a NUL inside needs a string_view of explicit length.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Sets the exclude flag on its own copy of the region. The number 0 would be refused in a work
// file, so FullWork takes only the Value and gives it a number of its own.
NumberedRegion Excluded(Region region) {
  region.Exclude = true;
  return {0, std::move(region), false};
}

// A work that uses every field, with numbers that the usual printing would
// round (a third, 0.1) and names that need quoting in a region file.
WorkFile FullWork() {
  // The two digests need only have the right shape, 64 hexadecimal digits: formatting and parsing
  // a work do not need the images it names, and these paths are never created.
  WorkFile work;
  work.Images[0] = WorkImage{"/data/a b/星.tkv", std::string(64, 'a')};
  work.Images[1] = WorkImage{"relative/b.tkv", Sha256Hex(Bytes("b"))};
  work.Views[0].Settings = {Background::Black, ColorMode::Blue, 3};
  // Typed limits with a narrow range here and percentile limits with the full 16-bit range below.
  // In both the low end stays under the high end, since a range with low equal to high is refused
  // on reading.
  work.Views[1].Scale = {ScaleKind::Asinh, ColourMap::Viridis, ScaleLimits::Typed, 2, 41};
  work.Views[2].Scale = {ScaleKind::Logarithmic, ColourMap::Heat, ScaleLimits::Percentile, 0,
                         65535};
  // The largest distance a file may hold: the DistanceTooFar case shows 201 refused.
  work.SearchDistance = 200;
  work.Confidence = 0.9973;
  // The numbers have gaps (1, 4, 9, 12) so that a reader which counted the regions afresh would
  // fail. The list has each shape in use here, empty and non-ASCII names, a name holding both a
  // quote and a closing brace, and both values of the last flag.
  work.Regions = {
      {1, Region(CircleShape{{100.0 / 3, 0.1}, 20}, "spot \"A\" }"), false},
      {4, Region(BoxShape{{320.5, 240.5}, 100, 50, 30}, "", true), true},
      {9, Region(PolygonShape{{{10, 10}, {60, 15.25}, {35, 50}}}, "三角"), false},
      {12, Region(LineShape{{1, 2}, {600, 420}, 5}, "wide"), false},
      {13, Region(LineShape{{1, 2}, {3, 4}, 1}), false},
      {14, Region(EllipseShape{{200.25, 100}, 30, 12.5, 15}, "oval"), false},
      {15, Region(AnnulusShape{{320, 240}, 10, 25.5}, "", true), false},
      {16, Region(PointShape{{7, 8}}, "p"), true},
      {17, Excluded(Region(CircleShape{{320, 240}, 4})).Value, false},
  };
  // Two past the highest number in use, 17. A reader that worked out the next number from the
  // regions would give 18, so this shows that the stored value is the one taken.
  work.NextRegionNumber = 20;
  return work;
}

// Runs an untouched work and the full one through both directions. Comparing the works finds a
// lost or rounded field; comparing the second text with the first also finds differences that the
// equality of works might not look at.
TEST(WorkFiles, ReadBackExactly) {
  for (const WorkFile& work : {WorkFile{}, FullWork()}) {
    const std::string text = FormatWorkFile(work);
    EXPECT_EQ(ParseWorkFile(text), work) << text;
    EXPECT_EQ(FormatWorkFile(ParseWorkFile(text)), text);
  }
}

// Every kind, colour map and range a view can show by reads back.
TEST(WorkFiles, KeepEveryDisplayScale) {
  // The loops cast every integer from 0 up to the named last enumerator, so they rely on values
  // without gaps and on Asinh, Viridis and SinglePhoton staying last. An enumerator added after
  // one of these would go untested until the bound is moved.
  for (int kind = 0; kind <= static_cast<int>(ScaleKind::Asinh); ++kind)
    for (int map = 0; map <= static_cast<int>(ColourMap::Viridis); ++map)
      for (int limits = 0; limits <= static_cast<int>(ScaleLimits::SinglePhoton); ++limits) {
        // A fresh work for each combination, so only the third view differs from the start state.
        // The limits 3 and 70 satisfy the rule that low is below high.
        WorkFile work;
        work.Views[2].Scale = {static_cast<ScaleKind>(kind), static_cast<ColourMap>(map),
                               static_cast<ScaleLimits>(limits), 3, 70};
        EXPECT_EQ(ParseWorkFile(FormatWorkFile(work)), work) << kind << map << limits;
      }
}

// Covers the way through the disk, and separates two kinds of failure: a work that cannot be
// expressed raises WorkFileError, a place that cannot be written raises IoError.
TEST(WorkFiles, AreWrittenThroughTheSafeSaveAndReadFromDisk) {
  TempFolder folder;
  const std::string file = folder.File("w.json");
  WriteWorkFile(file, FullWork());
  EXPECT_EQ(ReadWorkFile(file), FullWork());
  // A work that cannot be written leaves the former file as it was.
  WorkFile bad = FullWork();
  // The bytes FF and FE never occur in UTF-8, so this path cannot be put into JSON text. FullWork
  // has filled the first image, which makes the arrow access valid.
  bad.Images[0]->Path = "\xff\xfe.tkv";
  // Taken before the failing write, so the comparison below is with the bytes on disk and would
  // notice even a partly written file.
  const std::vector<std::uint8_t> former = ReadBytes(file);
  EXPECT_THROW(WriteWorkFile(file, bad), WorkFileError);
  EXPECT_EQ(ReadBytes(file), former);
  EXPECT_THROW(WriteWorkFile(folder.File("no/such/folder/w.json"), FullWork()), IoError);
}

// What a person might write by hand: only the fields wanted, in any order,
// with fields of later programs that this one does not know.
TEST(WorkFiles, TakeTheStartStateForMissingFieldsAndIgnoreUnknownOnes) {
  // The regions come before the version and format, so the reader cannot depend on the order of
  // members. Unknown members stand at three levels: in the work, in a region and in a view.
  const WorkFile work = ParseWorkFile(R"J({
    "regions": [{"number": 5, "region": "circle(10,20,3)", "colour": "red"}],
    "version": 1, "format": "tkvimageviewer-work", "comment": {"by": "hand"},
    "views": [{"image": 3, "shifter": 2, "future": [1, 2]}]
  })J");
  WorkFile expected;
  expected.Regions = {{5, Region(CircleShape{{10, 20}, 3}), false}};
  expected.NextRegionNumber = 6;  // past every number, when none is given
  // Image numbers in the file count from 1 and the array from 0, so "image": 3 lands in Views[2].
  // The other two views keep their start state.
  expected.Views[2].Settings.Shifter = 2;
  EXPECT_EQ(work, expected);
}

// One text that must be refused, with the code and a piece of the message expected for it. The
// text is a std::string because some cases hold NUL bytes, which a C string would end at.
struct Refusal {
  const char* name;
  std::string text;
  WorkFileErrorCode code;
  const char* detail;  // a part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal. The cases below have no name generator and run under their index, so this is where a
// failing case shows its name.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

// Wraps the given members in a valid heading, so that a case fails for its own field and not for
// the format or version. The members are passed without outer braces or a leading comma. With no
// fields the text is 47 bytes long, which is why a NUL appended to it is expected at offset 47.
std::string Work(const std::string& fields) {
  return R"J({"format": "tkvimageviewer-work", "version": 1)J" +
         (fields.empty() ? "" : ", " + fields) + "}";
}

class DamagedWorkFiles : public ::testing::TestWithParam<Refusal> {};

// Catches the error by hand, since EXPECT_THROW would check its type but not its code or text.
// Another type of exception is not caught here and fails the test by itself.
TEST_P(DamagedWorkFiles, AreRefusedWithTheirReason) {
  try {
    ParseWorkFile(GetParam().text);
    // Reached only if the damaged text was accepted. ADD_FAILURE records this without throwing, so
    // the handler below is not entered.
    ADD_FAILURE() << "read";
  } catch (const WorkFileError& error) {
    EXPECT_EQ(error.Code(), GetParam().code) << error.what();
    // The limit matters for input that the message quotes, such as the unknown word of 5,000
    // letters, which has to be cut to "...".
    EXPECT_LT(std::string(error.what()).size(), 300u) << "a message stays short";
    EXPECT_NE(std::string(error.what()).find(GetParam().detail), std::string::npos) << error.what();
  }
}

// Cases run from broken JSON through a wrong format or version to single bad fields and regions.
// Strings with a NUL are built with an explicit length, or they would end at it. "Cut" keeps 30 of
// 47 bytes and so ends inside the format's value. 1e999 is well-formed JSON but exceeds a double.
// The huge version is 2^64 - 1, which must count as newer and not wrap to -1. Places in messages
// count from 0, as in views[0], while image and region numbers start at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedWorkFiles,
    ::testing::Values(
        Refusal{"Empty", "", WorkFileErrorCode::NotJson, "not JSON"},
        Refusal{"Cut", Work("").substr(0, 30), WorkFileErrorCode::NotJson, "line 1"},
        Refusal{"Binary", std::string("\0\x01\x02", 3), WorkFileErrorCode::NotJson, "binary data"},
        Refusal{"NulAfterTheWork", Work("") + std::string("\0junk", 5), WorkFileErrorCode::NotJson,
                "NUL byte at offset 47"},
        Refusal{"NestedDeeply", std::string(100000, '[') + std::string(100000, ']'),
                WorkFileErrorCode::NotJson, "nested deeper"},
        Refusal{"LongToken", "{\"a\": 1" + std::string(1000, '\t') + "x",
                WorkFileErrorCode::NotJson, "..."},
        Refusal{"NumberBeyondADouble", Work(R"J("confidence": 1e999)J"), WorkFileErrorCode::NotJson,
                "number overflow"},
        Refusal{"AList", "[1, 2]", WorkFileErrorCode::NotAWorkFile, "format"},
        Refusal{"OtherFormat", R"J({"format": "x", "version": 1})J",
                WorkFileErrorCode::NotAWorkFile, "tkvimageviewer-work"},
        Refusal{"NoVersion", R"J({"format": "tkvimageviewer-work"})J", WorkFileErrorCode::BadField,
                "version"},
        Refusal{"NewerVersion", R"J({"format": "tkvimageviewer-work", "version": 2})J",
                WorkFileErrorCode::NewerVersion, "version 2, newer"},
        Refusal{"HugeVersion",
                R"J({"format": "tkvimageviewer-work", "version": 18446744073709551615})J",
                WorkFileErrorCode::NewerVersion, "newer"},
        Refusal{"ShifterOutOfRange", Work(R"J("views": [{"image": 1, "shifter": 17}])J"),
                WorkFileErrorCode::BadField, "views[0].shifter: not in 1..16"},
        Refusal{"ShifterNotWhole", Work(R"J("views": [{"image": 1, "shifter": 2.5}])J"),
                WorkFileErrorCode::BadField, "not a whole number"},
        Refusal{
            "LongUnknownWord",
            Work(R"J("views": [{"image": 1, "colour": ")J" + std::string(5000, 'r') + R"J("}])J"),
            WorkFileErrorCode::BadField, "..."},
        Refusal{"UnknownColour", Work(R"J("views": [{"image": 2, "colour": "red"}])J"),
                WorkFileErrorCode::BadField, "'red' is none of bw, blue"},
        Refusal{"ImageFour", Work(R"J("views": [{"image": 4}])J"), WorkFileErrorCode::BadField,
                "views[0].image"},
        Refusal{"ViewTwice", Work(R"J("views": [{"image": 1}, {"image": 1}])J"),
                WorkFileErrorCode::BadField, "image 1 twice"},
        Refusal{"RangeUpsideDown",
                Work(R"J("views": [{"image": 1, "scale": {"low": 9, "high": 9}}])J"),
                WorkFileErrorCode::BadField, "\"low\" not below \"high\""},
        Refusal{"ImageThree", Work(R"J("images": [{"image": 3, "path": "a", "sha256": ""}])J"),
                WorkFileErrorCode::BadField, "images[0].image"},
        Refusal{"ShortDigest", Work(R"J("images": [{"image": 1, "path": "a", "sha256": "ab"}])J"),
                WorkFileErrorCode::BadField, "64 hexadecimal"},
        Refusal{"NoPath", Work(R"J("images": [{"image": 1, "sha256": "ab"}])J"),
                WorkFileErrorCode::BadField, "no \"path\""},
        Refusal{"DistanceTooFar", Work(R"J("search_distance": 201)J"), WorkFileErrorCode::BadField,
                "search_distance"},
        Refusal{"ConfidenceOne", Work(R"J("confidence": 1)J"), WorkFileErrorCode::BadField,
                "confidence"},
        Refusal{"RegionsNotAList", Work(R"J("regions": {})J"), WorkFileErrorCode::BadField,
                "regions: not a list"},
        Refusal{"NumberTwice", Work(R"J("regions": [{"number": 2, "region": "circle(1,2,3)"},
                                    {"number": 2, "region": "circle(1,2,3)"}])J"),
                WorkFileErrorCode::BadField, "number 2 twice"},
        Refusal{"NumberZero", Work(R"J("regions": [{"number": 0, "region": "circle(1,2,3)"}])J"),
                WorkFileErrorCode::BadField, "regions[0].number"},
        Refusal{"BadRegion", Work(R"J("regions": [{"number": 1, "region": "circle(1,2,-3)"}])J"),
                WorkFileErrorCode::BadRegion, "regions[0]: "},
        Refusal{"UnmeasuredRegion",
                Work(R"J("regions": [{"number": 1, "region": "# text(1,2) text={hi}"}])J"),
                WorkFileErrorCode::BadRegion, "regions[0]: a text region"},
        Refusal{"TwoRegionsInOne",
                Work(R"J("regions": [{"number": 1, "region": "circle(1,2,3);circle(4,5,6)"}])J"),
                WorkFileErrorCode::BadRegion, "2 regions, not one"},
        Refusal{"NoRegionInOne", Work(R"J("regions": [{"number": 1, "region": "# nothing"}])J"),
                WorkFileErrorCode::BadRegion, "0 regions"},
        Refusal{"HiddenNotBoolean",
                Work(R"J("regions": [{"number": 1, "region": "circle(1,2,3)", "hidden": 1}])J"),
                WorkFileErrorCode::BadField, "hidden"}));

// The file is one byte over the limit and holds only spaces, which is not JSON either. Getting
// TooLarge and not NotJson shows that the size is judged first.
TEST(WorkFiles, ThatAreTooLargeAreNotRead) {
  TempFolder folder;
  const std::string file = folder.File("big.json");
  WriteBytes(file, std::vector<std::uint8_t>(MaxWorkFileBytes + 1, ' '));
  try {
    ReadWorkFile(file);
    ADD_FAILURE() << "read";
  } catch (const WorkFileError& error) {
    EXPECT_EQ(error.Code(), WorkFileErrorCode::TooLarge);
    // An error from reading a file carries the file's name, so the caller can report it without
    // keeping track of it.
    EXPECT_EQ(error.FileName(), file);
  }
  // A missing file is a failure of the disk and not of the contents, hence the other exception
  // type.
  EXPECT_THROW(ReadWorkFile(folder.File("missing.json")), IoError);
}

// SHA-256 against the test vectors of FIPS 180-2.
TEST(Sha256, GivesTheStandardDigests) {
  EXPECT_EQ(Sha256Hex(Bytes("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(Bytes("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  TempFolder folder;
  const std::string file = folder.File("a.bin");
  WriteBytes(file, std::vector<std::uint8_t>(1000000, 'a'));  // larger than a piece read at once
  // The second argument is the largest size accepted, and it is inclusive: a file of exactly
  // 1,000,000 bytes still gets its digest.
  EXPECT_EQ(FileSha256Hex(file, 1000000),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // With the limit one byte below the file's size the result is empty: neither an exception nor
  // the digest of the first 999,999 bytes.
  EXPECT_FALSE(FileSha256Hex(file, 999999));
}

// Gives each test its own folder with one small image in it. The folder has to be declared first,
// because the two paths are initialised from it in declaration order.
class WorkImages : public ::testing::Test {
 protected:
  TempFolder folder;
  // Only the path is used. No work file is written here, as the check needs just the folder that
  // relative image paths start from.
  std::string work = folder.File("work.json");
  std::string image = folder.File("a.tkv");
  void SetUp() override { WriteBytes(image, Bytes("counts")); }
};

// Takes one image through the four states in turn. The steps build on each other: each alters what
// the step before left at the same path, while the description made at the start stays fixed.
TEST_F(WorkImages, AreFoundSameChangedOrMissing) {
  const WorkImage described = DescribeWorkImage(image);
  EXPECT_TRUE(fs::path(described.Path).is_absolute());
  EXPECT_EQ(described.Sha256, Sha256Hex(Bytes("counts")));
  EXPECT_EQ(CheckWorkImage(described, work).State, WorkImageState::Same);
  // A relative path is taken from the work file's folder.
  const WorkImageCheck relative = CheckWorkImage({"a.tkv", described.Sha256}, work);
  EXPECT_EQ(relative.State, WorkImageState::Same);
  // The result names the file that was really looked at, with the relative path already joined to
  // the folder.
  EXPECT_EQ(relative.FileName, image);

  // Changes one letter and keeps the length, so a comparison of sizes would miss it and only the
  // digest can tell.
  WriteBytes(image, Bytes("countS"));
  const WorkImageCheck changed = CheckWorkImage(described, work);
  EXPECT_EQ(changed.State, WorkImageState::Changed);
  EXPECT_EQ(WorkImageStateMessage(changed), "changed since the work was saved");
  fs::remove(image);
  EXPECT_EQ(CheckWorkImage(described, work).State, WorkImageState::Missing);
  // Puts a folder where the image was. The path exists again but cannot be read as a file, which
  // must be told apart from Missing.
  fs::create_directory(image);
  const WorkImageCheck folderThere = CheckWorkImage(described, work);
  EXPECT_EQ(folderThere.State, WorkImageState::Unreadable);
  EXPECT_EQ(WorkImageStateMessage(folderThere), "cannot be read: File access denied");
}

}  // namespace
}  // namespace tkv
