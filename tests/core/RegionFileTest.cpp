#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "core/IoError.h"
#include "core/RegionFile.h"
#include "core/SafeWrite.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WaitingReader.h"

namespace tkv {
namespace {

using testing::TempFolder;

Region Named(Shape shape, std::string name = {}, bool background = false) {
  return Region{std::move(shape), std::move(name), background};
}

struct GoodFile {
  const char* name;
  const char* text;
  std::vector<Region> regions;
};

void PrintTo(const GoodFile& c, std::ostream* os) {
  *os << c.name;
}

class GoodRegionFiles : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodRegionFiles, GiveTheirRegions) {
  EXPECT_EQ(ParseRegions(GetParam().text), GetParam().regions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodRegionFiles,
    ::testing::Values(
        GoodFile{"AsDs9SavesIt",
                 "# Region file format: DS9 version 4.1\n"
                 "global color=green dashlist=8 3 width=1 font=\"helvetica 10 normal roman\" "
                 "select=1 highlite=1 dash=0 fixed=0 edit=1 move=1 delete=1 include=1 source=1\n"
                 "image\n"
                 "box(320.5,240.5,100,50,0) # text={spot}\n"
                 "circle(100,100,20) # color=red background\n"
                 "polygon(10,10,60,15,35,50)\n"
                 "line(20,400,600,420) # line=0 0\n",
                 {Named(BoxShape{{320.5, 240.5}, 100, 50, 0}, "spot"),
                  Named(CircleShape{{100, 100}, 20}, "", true),
                  Named(PolygonShape{{{10, 10}, {60, 15}, {35, 50}}}),
                  Named(LineShape{{20, 400}, {600, 420}, 1})}},
        GoodFile{"PrefixedSystem",
                 "image;circle(1.5,2.25,3)\nimage; box(5,6,7,8)\n",
                 {Named(CircleShape{{1.5, 2.25}, 3}), Named(BoxShape{{5, 6}, 7, 8, 0})}},
        GoodFile{"SeveralOnALine",
                 "image;circle(1,2,3);box(4,5,6,7,45) # text={last}\n",
                 {Named(CircleShape{{1, 2}, 3}), Named(BoxShape{{4, 5}, 6, 7, 45}, "last")}},
        GoodFile{"NoSystemIsImage", "circle(10,10,5)\n", {Named(CircleShape{{10, 10}, 5})}},
        GoodFile{"SpacesAndCase",
                 "  IMAGE  \r\n  Circle ( 10 , 11 , 5 )  \r\nBOX 1 2 3 4\r\n",
                 {Named(CircleShape{{10, 11}, 5}), Named(BoxShape{{1, 2}, 3, 4, 0})}},
        GoodFile{"LoneCarriageReturns",
                 "image\rcircle(1,2,3)\rline 1 2 3 4",
                 {Named(CircleShape{{1, 2}, 3}), Named(LineShape{{1, 2}, {3, 4}, 1})}},
        GoodFile{"NumberForms",
                 "circle(+1e2,-.5,16)\nbox(010,-0,1.25E1,2.)\ncircle(1,2,1e-400)\n",
                 {Named(CircleShape{{100, -0.5}, 16}), Named(BoxShape{{10, 0}, 12.5, 2, 0}),
                  Named(CircleShape{{1, 2}, 0})}},
        GoodFile{
            "NameDelimiters",
            "circle(1,2,3) # text=\"a } b\"\ncircle(1,2,3) # text='say \"hi\"'\n"
            "circle(1,2,3) # text = {星雲 #1; a,b}  background\n",
            {Named(CircleShape{{1, 2}, 3}, "a } b"), Named(CircleShape{{1, 2}, 3}, "say \"hi\""),
             Named(CircleShape{{1, 2}, 3}, "星雲 #1; a,b", true)}},
        GoodFile{"SourceAfterBackground",
                 "circle(1,2,3) # background source\n",
                 {Named(CircleShape{{1, 2}, 3})}},
        GoodFile{"ProjectionAsDs9WritesIt",
                 "# projection(20,300,600,300,5) # text={cut}\nprojection(1,2,3,4,0.5)\n"
                 "# text(100,100) text={just a label}\n# vector(1,2,3,4)\n",
                 {Named(LineShape{{20, 300}, {600, 300}, 5}, "cut"),
                  Named(LineShape{{1, 2}, {3, 4}, 0.5})}},
        GoodFile{
            "ByteOrderMark", "\xEF\xBB\xBFimage\ncircle(1,2,3)\n", {Named(CircleShape{{1, 2}, 3})}},
        GoodFile{"TurnedHugeAndTiny",
                 "box(320,240,1000000,0,-7200.5)\ncircle(1,1,0)\n",
                 {Named(BoxShape{{320, 240}, 1e6, 0, -7200.5}), Named(CircleShape{{1, 1}, 0})}},
        GoodFile{"PropertiesWithoutShapeAreIgnored", "image # a comment after the system\n", {}},
        GoodFile{"Empty", "", {}}));

struct BadFile {
  const char* name;
  std::string text;
  RegionFileErrorCode code;
  std::size_t line;
  const char* message;  // what() must contain this
};

void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class BadRegionFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadRegionFiles, NameTheLineAndLoadNothing) {
  const BadFile& c = GetParam();
  try {
    const std::vector<Region> regions = ParseRegions(c.text);
    FAIL() << "read " << regions.size() << " regions";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), c.code) << e.what();
    EXPECT_EQ(e.Line(), c.line) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRegionFiles,
    ::testing::Values(
        BadFile{"OtherSystemLine", "circle(1,2,3)\nfk5\ncircle(1,2,3)\n",
                RegionFileErrorCode::OtherCoordinates, 2,
                "line 2: coordinate system 'fk5' is not supported; only image coordinates"},
        BadFile{"OtherSystemPrefix", "# c\nphysical;circle(1,2,3)\n",
                RegionFileErrorCode::OtherCoordinates, 2, "'physical'"},
        BadFile{"WcsLetter", "WCSA;box(1,2,3,4)", RegionFileErrorCode::OtherCoordinates, 1,
                "'wcsa'"},
        BadFile{"Ellipse", "image\nellipse(1,2,3,4,0)\n", RegionFileErrorCode::UnsupportedShape, 2,
                "the shape 'ellipse' is not supported"},
        BadFile{"Garbage", "image\ncircle(1,2,3)\nhello world\n", RegionFileErrorCode::NotARegion,
                3, "'hello world' is not a region"},
        BadFile{"ShellCommand", "$(rm -rf /)\n", RegionFileErrorCode::NotARegion, 1,
                "not a region"},
        BadFile{"Excluded", "-circle(1,2,3)\n", RegionFileErrorCode::ExcludedRegion, 1, "excluded"},
        BadFile{"BadNumber", "circle(1,2,abc)\n", RegionFileErrorCode::BadNumber, 1,
                "'abc' is not a decimal number"},
        BadFile{"SkyUnits", "circle(1,2,3\")\n", RegionFileErrorCode::BadNumber, 1, "'3\"'"},
        BadFile{"NotFinite", "circle(1,2,inf)\n", RegionFileErrorCode::BadNumber, 1,
                "'inf' is not a decimal number"},
        BadFile{"Hexadecimal", "circle(0x64,2,3)\n", RegionFileErrorCode::BadNumber, 1,
                "'0x64' is not a decimal number"},
        BadFile{"DollarHexadecimal", "box(1 $FFFFFFFF 3 4)\n", RegionFileErrorCode::BadNumber, 1,
                "'$FFFFFFFF' is not a decimal number"},
        BadFile{"Overflow", "circle(1,2,1e999)\n", RegionFileErrorCode::BadNumber, 1,
                "'1e999' is too large a number"},
        BadFile{"EmptyNumber", "circle(1,,3)\n", RegionFileErrorCode::BadNumber, 1, "''"},
        BadFile{"TooFewForCircle", "circle(1,2)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "circle takes 3 numbers (x,y,radius), got 2"},
        BadFile{"AnnulusBox", "box(1,2,3,4,5,6,7)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "box takes 4 or 5 numbers"},
        BadFile{"OddPolygon", "polygon(1,2,3,4,5,6,7)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "got 7"},
        BadFile{"TwoPointPolygon", "polygon(1,2,3,4)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "polygon takes 3 or more pairs"},
        BadFile{"NegativeRadius", "image\n\ncircle(1,2,-3)\n", RegionFileErrorCode::BadRegion, 3,
                "negative"},
        BadFile{"FarAway", "box(1e7,2,3,4)\n", RegionFileErrorCode::BadRegion, 1, "beyond"},
        BadFile{"Unclosed", "circle(1,2,3\n", RegionFileErrorCode::Unterminated, 1, "'circle('"},
        BadFile{"UnclosedText", "circle(1,2,3) # text={abc\n", RegionFileErrorCode::Unterminated, 1,
                "'text='"},
        BadFile{"TrailingWords", "circle(1,2,3) please\n", RegionFileErrorCode::NotARegion, 1,
                "not a region"},
        BadFile{"NulByte", std::string("image\ncircle(1,2,3)\0\n", 20),
                RegionFileErrorCode::NotText, 2, "binary data (byte 0x00)"},
        BadFile{"ControlByte", "circle(1,2,3)\x1b[31m\n", RegionFileErrorCode::NotText, 1, "0x1b"},
        BadFile{"NotUtf8", "circle(1,2,3) # text={\xff\xfe}\n", RegionFileErrorCode::NotText, 1,
                "0xff"},
        BadFile{"OverlongUtf8", "circle(1,2,3) # text={\xc0\xaf}\n", RegionFileErrorCode::NotText,
                1, "0xc0"},
        BadFile{"Surrogate", "circle(1,2,3) # text={\xed\xa0\x80}\n", RegionFileErrorCode::NotText,
                1, "0xed"},
        BadFile{"TabInName", "circle(1,2,3) # text={a\tb}\n", RegionFileErrorCode::BadRegion, 1,
                "control"},
        BadFile{"LongLineExcerpt", "circle(1,2," + std::string(5000, '7') + "x)\n",
                RegionFileErrorCode::BadNumber, 1, "...' is not a decimal number"}));

TEST(RegionFile, TooManyRegionsAreRefused) {
  std::string text;
  for (std::size_t i = 0; i <= MaxRegionsInFile; ++i) text += "circle(1,2,3)\n";
  try {
    ParseRegions(text);
    FAIL() << "read too many regions";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::TooManyRegions);
    EXPECT_EQ(e.Line(), MaxRegionsInFile + 1);
  }
  text.resize(text.size() - 14);  // exactly the limit
  EXPECT_EQ(ParseRegions(text).size(), MaxRegionsInFile);
}

// Regions of every kind with awkward numbers and names survive writing and
// reading bit for bit.
TEST(RegionFile, WritingAndReadingGivesTheSameRegions) {
  std::mt19937_64 random(41);
  std::uniform_real_distribution<double> coordinate(-2000, 2000), size(0, 900);
  const std::vector<std::string> names = {"",      "a",        "星雲 #2",    "a } b",
                                          "x\"y}", "it's } q", "# text={x}", ";,"};
  std::vector<Region> regions;
  for (int i = 0; i < 400; ++i) {
    Region region;
    region.Name = names[i % names.size()];
    region.Background = i % 7 == 3;
    switch (i % 5) {
      case 0:
        region.Geometry = BoxShape{{coordinate(random), coordinate(random)},
                                   size(random),
                                   size(random),
                                   coordinate(random)};
        break;
      case 1:
        region.Geometry = CircleShape{{coordinate(random), coordinate(random)}, size(random) / 1e7};
        break;
      case 2: {
        PolygonShape polygon;
        for (int v = 0; v < 3 + i % 11; ++v)
          polygon.Vertices.push_back({coordinate(random) * 1e-9, coordinate(random)});
        region.Geometry = polygon;
        break;
      }
      case 3:
        region.Geometry = LineShape{
            {coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}, 1};
        break;
      default:
        region.Geometry = LineShape{{coordinate(random), coordinate(random)},
                                    {coordinate(random), coordinate(random)},
                                    size(random)};
    }
    regions.push_back(region);
  }
  EXPECT_EQ(ParseRegions(FormatRegions(regions)), regions);

  TempFolder folder;
  WriteRegionFile(folder.File("all.reg"), regions);
  EXPECT_EQ(ReadRegionFile(folder.File("all.reg")), regions);
}

TEST(RegionFile, WritesTheFormatOtherViewersRead) {
  const std::vector<Region> regions = {Named(BoxShape{{320.5, 240.5}, 100, 50, 0}, "spot"),
                                       Named(CircleShape{{100, 100}, 20}, "", true),
                                       Named(LineShape{{1, 2}, {3, 4}, 1}),
                                       Named(LineShape{{1, 2}, {3, 4}, 2.5}, "cut", true)};
  EXPECT_EQ(FormatRegions(regions),
            "# Region file format: DS9 version 4.1\n"
            "image\n"
            "box(320.5,240.5,100,50,0) # text={spot}\n"
            "circle(100,100,20) # background\n"
            "line(1,2,3,4)\n"
            "# projection(1,2,3,4,2.5) # text={cut} background\n");
}

TEST(RegionFile, ARegionThatCannotBeWrittenLeavesTheFormerFile) {
  TempFolder folder;
  const std::string path = folder.File("keep.reg");
  testing::WriteBytes(path, {'o', 'l', 'd'});
  const std::vector<Region> regions = {Named(CircleShape{{1, 2}, 3}),
                                       Named(CircleShape{{1, 2}, 3}, "all } \" '")};
  try {
    WriteRegionFile(path, regions);
    FAIL() << "wrote an unwritable name";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::BadRegion);
    EXPECT_NE(std::string(e.what()).find("region 2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testing::ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  const std::vector<Region> negative = {Named(CircleShape{{1, 2}, -3})};
  EXPECT_THROW(WriteRegionFile(path, negative), RegionFileError);
  EXPECT_EQ(testing::ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// The file-level failures: each gives its error and nothing else.
TEST(RegionFile, FilesThatCannotBeReadGiveIoErrors) {
  TempFolder folder;
  try {
    ReadRegionFile(folder.File("missing.reg"));
    FAIL();
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), FileNotFound);
    EXPECT_EQ(e.FileName(), folder.File("missing.reg"));
  }
  try {
    ReadRegionFile(folder.Path().string());
    FAIL();
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), FileAccessDenied);
  }
  try {
    ReadRegionFile(folder.File("no/such/folder.reg"));
    FAIL();
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), InvalidFilename);
  }
}

TEST(RegionFile, AnUnreadableFileIsRefusedToAnOrdinaryUser) {
  TempFolder folder;
  const std::string path = folder.File("secret.reg");
  testing::WriteBytes(path, {'c', 'i', 'r', 'c', 'l', 'e', '(', '1', ',', '2', ',', '3', ')'});
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  const testing::ChildOutcome outcome = testing::RunInChild(
      [&] {
        try {
          ReadRegionFile(path);
        } catch (const IoError& e) {
          return e.Code();
        }
        return 0;
      },
      true);
  EXPECT_EQ(outcome, (testing::ChildOutcome{FileAccessDenied, 0}));
}

TEST(RegionFile, BinaryAndHugeFilesAreRefusedWithoutReadingThemWhole) {
  TempFolder folder;
  std::mt19937_64 random(42);
  std::vector<std::uint8_t> noise(4096);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  testing::WriteBytes(folder.File("noise.reg"), noise);
  EXPECT_THROW(ReadRegionFile(folder.File("noise.reg")), RegionFileError);

  // A TKV image given as regions.
  std::vector<std::uint8_t> image(614656, 0);
  testing::WriteBytes(folder.File("image.tkv"), image);
  try {
    ReadRegionFile(folder.File("image.tkv"));
    FAIL();
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::NotText);
    EXPECT_EQ(e.FileName(), folder.File("image.tkv"));
  }

  // A sparse file of a gigabyte: refused by its size.
  const std::string huge = folder.File("huge.reg");
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  try {
    ReadRegionFile(huge);
    FAIL();
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::TooLarge);
    EXPECT_EQ(e.Line(), 0u);
    EXPECT_STREQ(e.what(), "not a region file: larger than 8388608 bytes");
  }

  // Endless devices stop at the limit.
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    try {
      ReadRegionFile(device);
      FAIL() << device;
    } catch (const RegionFileError& e) {
      EXPECT_EQ(e.Code(), RegionFileErrorCode::TooLarge) << device;
    }
  }
}

TEST(RegionFile, AnEmptyDeviceHasNoRegions) {
  EXPECT_TRUE(ReadRegionFile("/dev/null").empty());
}

struct PipeCase {
  const char* name;
  const char* first;  // written before the writer pauses
  const char* rest;   // written after the reader waits for more
  bool lateWriter;    // the FIFO is opened for writing only once the reader waits
  std::vector<Region> regions;
};

void PrintTo(const PipeCase& c, std::ostream* os) {
  *os << c.name;
}

class RegionFileFromAPipe : public ::testing::TestWithParam<PipeCase> {};

// A pause of the writer is never the end of the file: the reader waits for
// the writer to close the pipe, also for a writer that is not there yet.
TEST_P(RegionFileFromAPipe, IsReadToItsEnd) {
  const PipeCase& c = GetParam();
  TempFolder folder;
  const std::string fifo = folder.File("fifo.reg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<Region> regions;
  std::string failure;
  EXPECT_TRUE(testing::ReadFromAPausingWriter(
      fifo, c.first, c.rest,
      [&] {
        try {
          regions = ReadRegionFile(fifo);
        } catch (const std::exception& e) {
          failure = e.what();
        }
      },
      c.lateWriter))
      << "the reader took a pause for the end";
  EXPECT_EQ(failure, "");
  EXPECT_EQ(regions, c.regions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegionFileFromAPipe,
    ::testing::Values(
        PipeCase{"PauseInsideANumber",
                 "image\ncircle 100 100 1",
                 "5\n",
                 false,
                 {Named(CircleShape{{100, 100}, 15})}},
        PipeCase{"HeaderThenRows",
                 "# Region file format: DS9 version 4.1\nimage\n",
                 "circle(1,2,3)\nbox(5,6,7,8)\n",
                 false,
                 {Named(CircleShape{{1, 2}, 3}), Named(BoxShape{{5, 6}, 7, 8, 0})}},
        PipeCase{"WriterComesLate", "", "circle(1,2,3)\n", true, {Named(CircleShape{{1, 2}, 3})}},
        PipeCase{"LateWriterWritesNothing", "", "", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionFile, ErrorsInAFileNameItsLine) {
  TempFolder folder;
  const std::string path = folder.File("bad.reg");
  const std::string text = "image\ncircle(1,2,3)\nfk5;circle(1,2,3)\n";
  testing::WriteBytes(path, {text.begin(), text.end()});
  try {
    ReadRegionFile(path);
    FAIL();
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.FileName(), path);
    EXPECT_EQ(e.Line(), 3u);
    EXPECT_EQ(e.Detail(), "fk5");
    EXPECT_STREQ(e.what(),
                 "line 3: coordinate system 'fk5' is not supported; only image coordinates are "
                 "read");
  }
}

}  // namespace
}  // namespace tkv
