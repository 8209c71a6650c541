/*
 * Drives the region file reader and writer from text to regions and back, and through real files,
 * devices and pipes. Tables of good and bad text go through ParseRegions, which must give exact
 * regions and warnings or throw a RegionFileError with its code and line. FormatRegions is held to
 * an exact text and to a round trip, and WriteRegionFile must leave a former file untouched when
 * it refuses. ReadRegionFile is then tried on missing, unreadable, binary, oversized and slowly
 * written input. Tests share no state: those that write files make their own TempFolder.
 */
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

// Builds an expected region that takes part in the measurement. Exclude is not passed, so it keeps
// the default of Region, and the comparisons with parsed regions depend on that default matching
// an unsigned shape.
Region Named(Shape shape, std::string name = {}, bool background = false) {
  return Region{std::move(shape), std::move(name), background};
}

// The counterpart of Named for shapes written with a leading "-" or include=0. Exclude is assigned
// after construction because the braces fill in just the shape, the name and the background flag.
Region Excluded(Shape shape, std::string name = {}, bool background = false) {
  Region region{std::move(shape), std::move(name), background};
  region.Exclude = true;
  return region;
}

// One text with the full result it must give. The regions are in the order of the file, with one
// entry per ring where an annulus has several radii, and the line numbers in the warnings count
// from 1, header and blank lines included.
struct GoodFile {
  const char* name;
  const char* text;
  std::vector<Region> regions;
  // Empty unless a case gives it, so a case that lists no warnings also asserts that nothing was
  // skipped.
  std::vector<RegionFileWarning> warnings = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a failing case,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const GoodFile& c, std::ostream* os) {
  *os << c.name;
}

// Has no fixture state; it exists so that the table below can be bound to the test by its suite
// name.
class GoodRegionFiles : public ::testing::TestWithParam<GoodFile> {};

// Compares the two whole vectors, so an extra, missing or reordered region or warning fails as
// surely as a wrong number.
TEST_P(GoodRegionFiles, GiveTheirRegionsAndNameWhatTheySkip) {
  const RegionFileContents contents = ParseRegions(GetParam().text);
  EXPECT_EQ(contents.Regions, GetParam().regions);
  EXPECT_EQ(contents.Warnings, GetParam().warnings);
}

// What DS9 8.4 saves by default (system physical) for a region of every
// kind it has, as `xpaget ds9 regions -format ds9` gave it.
constexpr const char* Ds9SavesEveryShape =
    "# Region file format: DS9 version 4.1\n"
    "global color=green dashlist=8 3 width=1 font=\"helvetica 10 normal roman\" select=1 "
    "highlite=1 dash=0 fixed=0 edit=1 move=1 delete=1 include=1 source=1\n"
    "physical\n"
    "circle(100,100,20) # text={c1}\n"
    "-circle(100,100,5)\n"
    "ellipse(200,200,30,10,45)\n"
    "annulus(300,300,10,20,30)\n"
    "point(50,50) # point=cross\n"
    "point(60,60) # point=circle\n"
    "box(400,400,20,10,30) # background\n"
    "box(400,100,10,5,20,10,0)\n"
    "ellipse(500,100,10,5,20,10,0)\n"
    "polygon(10,10,60,15,35,50)\n"
    "line(20,400,600,420) # line=0 0\n"
    "# projection(20,300,600,300,5)\n"
    "# text(100,200) text={hello}\n"
    "# text(100,210) text={hi}\n"
    "# vector(100,100,50,30) vector=1\n"
    "# ruler(100,100,200,200) ruler=image image\n"
    "# compass(300,200,20) compass=image {N} {E} 1 1\n"
    "panda(100,300,0,360,4,0,30,1)\n"
    "epanda(150,300,0,360,4,15,30,30,60,1,0)\n"
    "bpanda(200,300,0,360,4,15,30,30,60,1,0)\n"
    "# segment(100,100,200,200,300,100)\n"
    "# composite(500,400,0) || composite=1\n"
    "circle(500,400,20) ||\n"
    "box(510,400,10,10,0)\n"
    "-point(50,50) # point=boxcircle\n"
    "# -projection(20,300,600,300,5)\n";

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
        GoodFile{"PhysicalIsImage",
                 "physical\ncircle(1,2,3)\nPHYSICAL;box(5,6,7,8)\n",
                 {Named(CircleShape{{1, 2}, 3}), Named(BoxShape{{5, 6}, 7, 8, 0})}},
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
                 "# projection(20,300,600,300,5) text={cut}\nprojection(1,2,3,4,0.5)\n"
                 "# text(100,100) text={just a label}\n# vector(1,2,3,4)\n"
                 "# a comment, text(s) and vector (10)\n",
                 {Named(LineShape{{20, 300}, {600, 300}, 5}, "cut"),
                  Named(LineShape{{1, 2}, {3, 4}, 0.5})},
                 {{"text", 1, {3}}, {"vector", 1, {4}}}},
        GoodFile{"CommentedShapesWithTheirProperties",
                 "circle(1,2,3)\n# projection(1,2,3,4,5) # text={as this program wrote it}\n"
                 "# -projection(1,2,3,4,6) text={x} background\n# text(s, as a comment\n"
                 "# projection 5 6 7 8 2\n"
                 "# composite(1,2,0) || composite=1 text={c}\ncircle(1,2,3)\n",
                 {Named(CircleShape{{1, 2}, 3}),
                  Named(LineShape{{1, 2}, {3, 4}, 5}, "as this program wrote it"),
                  Excluded(LineShape{{1, 2}, {3, 4}, 6}, "x", true),
                  Named(LineShape{{5, 6}, {7, 8}, 2})},
                 {{"composite", 1, {6, 7}}}},
        GoodFile{
            "AsDs9SavesEveryShape",
            Ds9SavesEveryShape,
            {Named(CircleShape{{100, 100}, 20}, "c1"), Excluded(CircleShape{{100, 100}, 5}),
             Named(EllipseShape{{200, 200}, 30, 10, 45}), Named(AnnulusShape{{300, 300}, 10, 20}),
             Named(AnnulusShape{{300, 300}, 20, 30}), Named(PointShape{{50, 50}}),
             Named(PointShape{{60, 60}}), Named(BoxShape{{400, 400}, 20, 10, 30}, "", true),
             Named(PolygonShape{{{10, 10}, {60, 15}, {35, 50}}}),
             Named(LineShape{{20, 400}, {600, 420}, 1}), Named(LineShape{{20, 300}, {600, 300}, 5}),
             Excluded(PointShape{{50, 50}}), Excluded(LineShape{{20, 300}, {600, 300}, 5})},
            {{"box annulus", 1, {11}},
             {"ellipse annulus", 1, {12}},
             {"text", 2, {16, 17}},
             {"vector", 1, {18}},
             {"ruler", 1, {19}},
             {"compass", 1, {20}},
             {"panda", 1, {21}},
             {"epanda", 1, {22}},
             {"bpanda", 1, {23}},
             {"segment", 1, {24}},
             {"composite", 1, {25, 26, 27}}}},
        GoodFile{"NewShapesInEverySpelling",
                 "image\nELLIPSE 1 2 3 4\nellipse(1,2,3,4,-30)\nannulus(5,6,0,1)\n"
                 "annulus(5,6,1,2,n=2)\npoint 7 8\nx point(9,10)\nBoxCircle Point 11 12\n"
                 "annulus 5 6 1 2 4\n",
                 {Named(EllipseShape{{1, 2}, 3, 4, 0}), Named(EllipseShape{{1, 2}, 3, 4, -30}),
                  Named(AnnulusShape{{5, 6}, 0, 1}), Named(AnnulusShape{{5, 6}, 1, 1.5}),
                  Named(AnnulusShape{{5, 6}, 1.5, 2}), Named(PointShape{{7, 8}}),
                  Named(PointShape{{9, 10}}), Named(PointShape{{11, 12}}),
                  Named(AnnulusShape{{5, 6}, 1, 2}), Named(AnnulusShape{{5, 6}, 2, 4})}},
        GoodFile{"PropertiesGoToEveryRingOfTheLastCommand",
                 "circle(1,2,3);annulus(1,2,3,4,5) # text={sky} background\n",
                 {Named(CircleShape{{1, 2}, 3}), Named(AnnulusShape{{1, 2}, 3, 4}, "sky", true),
                  Named(AnnulusShape{{1, 2}, 4, 5}, "sky", true)}},
        GoodFile{
            "ExclusionsAndInclusions",
            "circle(1,2,3)\n-circle(1,2,1) # text={hot pixel}\nimage;-box(5,5,2,2) # background\n"
            "+circle(3,3,3)\ncircle(4,4,4) # include=0\n-circle(5,5,5) # include=1\n",
            {Named(CircleShape{{1, 2}, 3}), Excluded(CircleShape{{1, 2}, 1}, "hot pixel"),
             Excluded(BoxShape{{5, 5}, 2, 2, 0}, "", true), Named(CircleShape{{3, 3}, 3}),
             Excluded(CircleShape{{4, 4}, 4}), Named(CircleShape{{5, 5}, 5})}},
        GoodFile{"GlobalPropertiesHoldForTheLinesAfter",
                 "circle(1,1,1)\nglobal color=red include=0 source=0 text={not a name}\n"
                 "circle(2,2,2)\n+circle(3,3,3) # source\n"
                 "global include=1 source=1\ncircle(4,4,4) # source=0\n",
                 {Named(CircleShape{{1, 1}, 1}), Excluded(CircleShape{{2, 2}, 2}, "", true),
                  Named(CircleShape{{3, 3}, 3}), Named(CircleShape{{4, 4}, 4}, "", true)}},
        GoodFile{"SkippedKindsWithTheirLines",
                 "circle(1,2,3)\ntext(1,2) # text={a}\ntext 3 4 {b}\n# text(5,6) text={c}\n"
                 "panda(1,2,0,360,4,0,30,1); circle(4,5,6)\n\nbox(1,2,3,4,5,6,7)\n"
                 "# composite(1,2,0) || composite=1\ncircle(1,2,3) ||\n# a comment\n"
                 "text(1,2) ||\nbox(1,2,3,4)\ncircle(7,8,9)\n",
                 {Named(CircleShape{{1, 2}, 3}), Named(CircleShape{{4, 5}, 6}),
                  Named(CircleShape{{7, 8}, 9})},
                 {{"text", 3, {2, 3, 4}},
                  {"panda", 1, {5}},
                  {"box annulus", 1, {7}},
                  {"composite", 1, {8, 9, 11, 12}}}},
        GoodFile{
            "ByteOrderMark", "\xEF\xBB\xBFimage\ncircle(1,2,3)\n", {Named(CircleShape{{1, 2}, 3})}},
        GoodFile{"TurnedHugeAndTiny",
                 "box(320,240,1000000,0,-7200.5)\ncircle(1,1,0)\n",
                 {Named(BoxShape{{320, 240}, 1e6, 0, -7200.5}), Named(CircleShape{{1, 1}, 0})}},
        GoodFile{"PropertiesWithoutShapeAreIgnored", "image # a comment after the system\n", {}},
        GoodFile{"Empty", "", {}}));

// One text that must be refused as a whole, with the error's code, its line counted from 1, and a
// piece of its message. The code and line are compared exactly, while the message may carry more
// around the given piece.
struct BadFile {
  const char* name;
  // A std::string and not a pointer, because the NulByte case holds a zero byte that would end a C
  // string early.
  std::string text;
  RegionFileErrorCode code;
  std::size_t line;
  const char* message;  // what() must contain this
};

void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class BadRegionFiles : public ::testing::TestWithParam<BadFile> {};

// A single bad line refuses the whole text, even when good circles stand before it: the exception
// leaves the caller with no partial list.
TEST_P(BadRegionFiles, NameTheLineAndLoadNothing) {
  const BadFile& c = GetParam();
  try {
    // Reached past this line only if the parser accepted the text. The regions are kept just to
    // report how many were read, which tells a line that was ignored from one that was misread.
    const std::vector<Region> regions = ParseRegions(c.text).Regions;
    FAIL() << "read " << regions.size() << " regions";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), c.code) << e.what();
    EXPECT_EQ(e.Line(), c.line) << e.what();
    // Searches for the piece instead of comparing the whole message, so a case can pin down just
    // the quoted word, such as '3"', and still show the full text on failure.
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRegionFiles,
    ::testing::Values(
        BadFile{"OtherSystemLine", "circle(1,2,3)\nfk5\ncircle(1,2,3)\n",
                RegionFileErrorCode::OtherCoordinates, 2,
                "line 2: coordinate system 'fk5' is not supported; only image coordinates"},
        BadFile{"OtherSystemPrefix", "# c\ndetector;circle(1,2,3)\n",
                RegionFileErrorCode::OtherCoordinates, 2, "'detector'"},
        BadFile{"WcsLetter", "WCSA;box(1,2,3,4)", RegionFileErrorCode::OtherCoordinates, 1,
                "'wcsa'"},
        BadFile{"ExclusionsAlone", "image\n# c\n-circle(1,2,3)\n-box(1,2,3,4)\ntext(1,2)\n",
                RegionFileErrorCode::ExclusionsAlone, 3,
                "line 3: only exclusion regions (\"-\"), and no region to exclude their pixels "
                "from"},
        BadFile{"ExcludedByProperty", "circle(1,2,3) # include=0\n",
                RegionFileErrorCode::ExclusionsAlone, 1, "only exclusion regions"},
        BadFile{"ExcludedSystem", "-image\n", RegionFileErrorCode::NotARegion, 1,
                "'image' is not a region"},
        BadFile{"JoinedOutsideAComposite", "circle(1,2,3) || circle(4,5,6)\n",
                RegionFileErrorCode::NotARegion, 1, "'|| circle(4,5,6)' is not a region"},
        BadFile{"BadCompositeMember", "# composite(1,2,0) ||\ncircle(1,2,-3)\n",
                RegionFileErrorCode::BadRegion, 2, "negative"},
        BadFile{"UnclosedSkippedShape", "circle(1,2,3)\npanda(1,2,3\n",
                RegionFileErrorCode::Unterminated, 2, "'panda('"},
        BadFile{"Garbage", "image\ncircle(1,2,3)\nhello world\n", RegionFileErrorCode::NotARegion,
                3, "'hello world' is not a region"},
        BadFile{"ShellCommand", "$(rm -rf /)\n", RegionFileErrorCode::NotARegion, 1,
                "not a region"},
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
        BadFile{"ThreeNumberBox", "box(1,2,3)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "box takes 4 or 5 numbers (x,y,width,height[,angle]), got 3"},
        BadFile{"OddPolygon", "polygon(1,2,3,4,5,6,7)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "got 7"},
        BadFile{"TwoPointPolygon", "polygon(1,2,3,4)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "polygon takes 3 or more pairs of numbers (x1,y1,x2,y2,x3,y3,...), got 4"},
        // Every new shape refuses what cannot be measured.
        BadFile{"EllipseOfThree", "ellipse(1,2,3)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "ellipse takes 4 or 5 numbers (x,y,rx,ry[,angle]), got 3"},
        BadFile{"EllipseZeroRadius", "ellipse(1,2,0,4)\n", RegionFileErrorCode::BadRegion, 1,
                "a radius must be above 0"},
        BadFile{"EllipseNegativeRadius", "ellipse(1,2,3,-4,0)\n", RegionFileErrorCode::BadRegion, 1,
                "a radius must be above 0"},
        BadFile{"EllipseNotANumber", "ellipse(1,2,3,nan,0)\n", RegionFileErrorCode::BadNumber, 1,
                "'nan'"},
        BadFile{"EllipseFarAway", "ellipse(2e6,2,3,4)\n", RegionFileErrorCode::BadRegion, 1,
                "beyond"},
        BadFile{"AnnulusOfThree", "annulus(1,2,3)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "annulus takes 4 or more numbers (x,y,inner,outer[,radius...]), got 3"},
        BadFile{"AnnulusInnerAboveOuter", "annulus(1,2,5,3)\n", RegionFileErrorCode::BadRegion, 1,
                "an annulus's inner radius must be below its outer radius"},
        BadFile{"AnnulusInnerIsOuter", "annulus(1,2,5,5)\n", RegionFileErrorCode::BadRegion, 1,
                "inner radius must be below"},
        BadFile{"AnnulusRadiiNotRising", "annulus(1,2,5,10,8)\n", RegionFileErrorCode::BadRegion, 1,
                "inner radius must be below"},
        BadFile{"AnnulusNegativeInner", "annulus(1,2,-1,3)\n", RegionFileErrorCode::BadRegion, 1,
                "negative"},
        BadFile{"AnnulusZeroOuter", "annulus(1,2,0,0)\n", RegionFileErrorCode::BadRegion, 1,
                "a radius must be above 0"},
        BadFile{"AnnulusNoRings", "annulus(1,2,3,4,n=0)\n", RegionFileErrorCode::BadRegion, 1,
                "n= takes a whole number of rings from 1"},
        BadFile{"AnnulusPartRings", "annulus(1,2,3,4,n=1.5)\n", RegionFileErrorCode::BadRegion, 1,
                "whole number"},
        BadFile{"AnnulusEndlessRings", "annulus(1,2,3,4,n=1e9)\n",
                RegionFileErrorCode::TooManyRegions, 1, "more than 100000 regions"},
        BadFile{"AnnulusRingsWithRadii", "annulus(1,2,3,4,5,n=2)\n",
                RegionFileErrorCode::WrongNumberCount, 1, "got 5 numbers"},
        BadFile{"AnnulusRingsNotANumber", "annulus(1,2,3,4,n=two)\n",
                RegionFileErrorCode::BadNumber, 1, "'two'"},
        BadFile{"PointOfThree", "point(1,2,3)\n", RegionFileErrorCode::WrongNumberCount, 1,
                "point takes 2 numbers (x,y), got 3"},
        BadFile{"PointOfOne", "circle point 1\n", RegionFileErrorCode::WrongNumberCount, 1,
                "point takes 2 numbers (x,y), got 1"},
        BadFile{"PointInfinite", "point(1,1e999)\n", RegionFileErrorCode::BadNumber, 1, "1e999"},
        BadFile{"PointFarAway", "point(1,-2e6)\n", RegionFileErrorCode::BadRegion, 1, "beyond"},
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

// Tests the limit from both sides, one region over it and exactly at it, so that an off-by-one in
// the parser shows up in one direction or the other.
TEST(RegionFile, TooManyRegionsAreRefused) {
  std::string text;
  // The "<=" is deliberate: it writes MaxRegionsInFile + 1 circles, the smallest text that must be
  // refused.
  for (std::size_t i = 0; i <= MaxRegionsInFile; ++i) text += "circle(1,2,3)\n";
  try {
    ParseRegions(text);
    FAIL() << "read too many regions";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::TooManyRegions);
    // With one circle on a line and no header, region number and line number agree, so the first
    // region over the limit is also the line to be named.
    EXPECT_EQ(e.Line(), MaxRegionsInFile + 1);
  }
  // Takes off one whole line: "circle(1,2,3)" is 13 characters and its newline the fourteenth. The
  // shortened text is used again below, where a single annulus command goes over the limit.
  text.resize(text.size() - 14);  // exactly the limit
  EXPECT_EQ(ParseRegions(text).Regions.size(), MaxRegionsInFile);
  // The rings of an annulus count one by one.
  EXPECT_THROW(ParseRegions(text + "annulus(1,2,3,4,5)\n"), RegionFileError);
}

// A warning made by hand from its kind, the number of regions skipped and their lines, so that the
// wording is tested without the parser.
struct WarningCase {
  RegionFileWarning warning;
  const char* message;
};

TEST(RegionFile, WarningsNameTheLinesTheySkipped) {
  const WarningCase cases[] = {
      {{"text", 1, {7}}, "line 7: skipped a text region, which this program does not measure"},
      {{"panda", 3, {4, 5, 6, 9}},
       "lines 4-6, 9: skipped 3 panda regions, which this program does not measure"},
      {{"composite", 1, {2, 3}},
       "lines 2-3: skipped a composite region, which this program does not measure"},
      {{"text", 12, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 22}},
       "lines 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, ... (12 lines): skipped 12 text regions, which "
       "this program does not measure"}};
  for (const WarningCase& c : cases) EXPECT_EQ(c.warning.Message(), c.message);
}

// Regions of every kind with awkward numbers and names survive writing and
// reading bit for bit.
TEST(RegionFile, WritingAndReadingGivesTheSameRegions) {
  // The fixed seed gives the same sequence of draws on each run, so a failure can be repeated.
  std::mt19937_64 random(41);
  std::uniform_real_distribution<double> coordinate(-2000, 2000), size(0, 900);
  // Names that put pressure on the choice of delimiter. One with "}" cannot stand in braces, x"y}
  // leaves just the single quote, and it's } q just the double quote. The others hold "#", ";" and
  // "," or look like a property themselves, and must not be taken for syntax when read back.
  const std::vector<std::string> names = {"",      "a",        "星雲 #2",    "a } b",
                                          "x\"y}", "it's } q", "# text={x}", ";,"};
  std::vector<Region> regions;
  // Gives 50 regions of each of the eight kinds. The periods 7 and 11 of the flags share no factor
  // with 8, so each kind gets background and excluded regions in turn, and some regions are both,
  // the first at i = 38 (38 % 7 = 3, 38 % 11 = 5).
  for (int i = 0; i < 400; ++i) {
    Region region;
    region.Name = names[i % names.size()];
    region.Background = i % 7 == 3;
    region.Exclude = i % 11 == 5;
    switch (i % 8) {
      case 0:
        // The angle is drawn like a coordinate, from -2000 to 2000, so negative angles and several
        // full turns must come back as written and not reduced to one turn.
        region.Geometry = BoxShape{{coordinate(random), coordinate(random)},
                                   size(random),
                                   size(random),
                                   coordinate(random)};
        break;
      case 1:
        // Dividing by 1e7 keeps the radius below 900 / 1e7 = 0.00009, where a writer with a fixed
        // number of decimals would lose digits.
        region.Geometry = CircleShape{{coordinate(random), coordinate(random)}, size(random) / 1e7};
        break;
      case 2: {
        PolygonShape polygon;
        // Runs from 3 to 13 vertices, never below the three pairs the parser demands. Scaling x by
        // 1e-9 while y stays large puts very different magnitudes side by side in one shape.
        for (int v = 0; v < 3 + i % 11; ++v)
          polygon.Vertices.push_back({coordinate(random) * 1e-9, coordinate(random)});
        region.Geometry = polygon;
        break;
      }
      case 3:
        // A width of exactly 1 is written as a plain line command without a width, which the
        // reader must fill in again. The next case draws other widths, which take the commented
        // projection form.
        region.Geometry = LineShape{
            {coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}, 1};
        break;
      case 4:
        region.Geometry = LineShape{{coordinate(random), coordinate(random)},
                                    {coordinate(random), coordinate(random)},
                                    size(random)};
        break;
      case 5:
        // The distribution can return 0, and an ellipse with a zero radius is refused, so the
        // small addition keeps both radii above 0.
        region.Geometry = EllipseShape{{coordinate(random), coordinate(random)},
                                       size(random) + 1e-9,
                                       size(random) / 3 + 1e-9,
                                       coordinate(random)};
        break;
      case 6: {
        // Drawn first because the outer radius is built on top of it. The added 1e-9 keeps the
        // outer radius strictly larger even if the second draw is 0, as equal radii are refused.
        const double inner = size(random);
        region.Geometry = AnnulusShape{
            {coordinate(random), coordinate(random)}, inner, inner + size(random) + 1e-9};
        break;
      }
      default:
        region.Geometry = PointShape{{coordinate(random), coordinate(random)}};
    }
    regions.push_back(region);
  }
  // The comparison is exact, with no tolerance, so each number must be written with enough digits
  // to give back the same double. The list mixes ordinary and excluded regions, which the parser
  // needs to accept it.
  EXPECT_EQ(ParseRegions(FormatRegions(regions)).Regions, regions);

  TempFolder folder;
  // The same list goes through a file as well, to show that the file functions add no change of
  // their own to what the text functions do.
  WriteRegionFile(folder.File("all.reg"), regions);
  EXPECT_EQ(ReadRegionFile(folder.File("all.reg")).Regions, regions);
}

// A round trip would not notice a change made to both the writer and the reader, so here the text
// itself is fixed, character for character.
TEST(RegionFile, WritesTheFormatOtherViewersRead) {
  const std::vector<Region> regions = {Named(BoxShape{{320.5, 240.5}, 100, 50, 0}, "spot"),
                                       Named(CircleShape{{100, 100}, 20}, "", true),
                                       Named(LineShape{{1, 2}, {3, 4}, 1}),
                                       Named(LineShape{{1, 2}, {3, 4}, 2.5}, "cut", true),
                                       Named(EllipseShape{{200, 150}, 30, 10.5, 45}),
                                       Named(AnnulusShape{{100, 100}, 25, 40}, "sky", true),
                                       Named(PointShape{{50, 60}}, "star"),
                                       Named(PolygonShape{{{10, 10}, {60, 15.25}, {35, 50}}}),
                                       Excluded(CircleShape{{101, 99}, 3}, "hot"),
                                       Excluded(LineShape{{1, 2}, {3, 4}, 3}),
                                       Excluded(BoxShape{{7, 8}, 2, 2, 0}, "", true)};
  // What differs between kinds: a box keeps its angle even when it is 0, a line of width 1 drops
  // its width, and a line of width 2.5 becomes a projection behind "# ". For an excluded
  // projection the minus sign goes after the "# ", not in front of it, and the name comes before
  // the background word.
  EXPECT_EQ(FormatRegions(regions),
            "# Region file format: DS9 version 4.1\n"
            "image\n"
            "box(320.5,240.5,100,50,0) # text={spot}\n"
            "circle(100,100,20) # background\n"
            "line(1,2,3,4)\n"
            "# projection(1,2,3,4,2.5) text={cut} background\n"
            "ellipse(200,150,30,10.5,45)\n"
            "annulus(100,100,25,40) # text={sky} background\n"
            "point(50,60) # text={star}\n"
            "polygon(10,10,60,15.25,35,50)\n"
            "-circle(101,99,3) # text={hot}\n"
            "# -projection(1,2,3,4,3)\n"
            "-box(7,8,2,2,0) # background\n");
}

TEST(RegionFile, ExclusionsAloneAreNotWritten) {
  TempFolder folder;
  const std::string path = folder.File("keep.reg");
  // Puts known bytes in place first, so that the check after the refusal can tell an untouched
  // file from one that was emptied or half written.
  testing::WriteBytes(path, {'o', 'l', 'd'});
  const std::vector<Region> regions = {Excluded(CircleShape{{1, 2}, 3})};
  try {
    WriteRegionFile(path, regions);
    FAIL() << "wrote exclusions alone";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::ExclusionsAlone);
    EXPECT_STREQ(e.what(),
                 "only exclusion regions (\"-\"), and no region to exclude their pixels from");
  }
  EXPECT_EQ(testing::ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // Nothing at all is a file of no regions, which reads back as none.
  WriteRegionFile(path, {});
  EXPECT_TRUE(ReadRegionFile(path).Regions.empty());
}

// The second region is the bad one, so a writer that put regions into the target as it went would
// already have written the first. The former bytes prove that the refusal comes before the file is
// touched.
TEST(RegionFile, ARegionThatCannotBeWrittenLeavesTheFormerFile) {
  TempFolder folder;
  const std::string path = folder.File("keep.reg");
  testing::WriteBytes(path, {'o', 'l', 'd'});
  // The second name contains "}", a double quote and a single quote together, which rules out all
  // three delimiters the format offers.
  const std::vector<Region> regions = {Named(CircleShape{{1, 2}, 3}),
                                       Named(CircleShape{{1, 2}, 3}, "all } \" '")};
  try {
    WriteRegionFile(path, regions);
    FAIL() << "wrote an unwritable name";
  } catch (const RegionFileError& e) {
    EXPECT_EQ(e.Code(), RegionFileErrorCode::BadRegion);
    // Regions are counted from 1 in the message, so the second entry of the vector is named
    // "region 2".
    EXPECT_NE(std::string(e.what()).find("region 2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testing::ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // A shape the reader would refuse is refused on writing too, so that a saved file can be loaded
  // again.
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
    // A missing file in an existing folder has a code of its own; below, a missing folder on the
    // way to the file gives InvalidFilename instead.
    EXPECT_EQ(e.Code(), FileNotFound);
    EXPECT_EQ(e.FileName(), folder.File("missing.reg"));
  }
  try {
    // The folder exists but is not a file to read regions from, and it is reported as denied
    // access, not as a bad region file.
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
  // Mode 0600 lets the owner read and nobody else. Root is not held back by file modes, which is
  // why the read is made in a child process and not right here.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // Opens the folder to other users, so that the path can be walked and the file's own mode is
  // what causes the refusal.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  // The result of the child comes back as a number: the code of the IoError, or 0 if the file
  // could be read.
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
  // The cast keeps the low eight bits of each 64-bit draw, so the whole range of byte values can
  // occur, including bytes that are not valid text.
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  testing::WriteBytes(folder.File("noise.reg"), noise);
  // Checks just the type of the error, since the code depends on which unacceptable byte or line
  // comes first in the noise.
  EXPECT_THROW(ReadRegionFile(folder.File("noise.reg")), RegionFileError);

  // A TKV image given as regions.
  std::vector<std::uint8_t> image(614656, 0);
  // At 614656 bytes the file is well under the limit of 8388608, so it passes the test of size and
  // is refused for its content, the zero bytes.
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
    // Sets the length to 1073741824 bytes, 128 times the limit, without writing any data, so the
    // test stays quick and needs hardly any disk space. Writing off_t{1} makes the shift happen in
    // the type that ftruncate takes.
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
    // A device reports no useful size in advance, so the limit has to act during reading. The zero
    // bytes of /dev/zero would also fail as text, yet TooLarge is expected, which fixes the order:
    // the amount read is judged before the content.
    try {
      ReadRegionFile(device);
      FAIL() << device;
    } catch (const RegionFileError& e) {
      EXPECT_EQ(e.Code(), RegionFileErrorCode::TooLarge) << device;
    }
  }
}

// Reading gives the end at once, and no bytes count as an empty list, just like the empty text
// among the good cases, not as an error.
TEST(RegionFile, AnEmptyDeviceHasNoRegions) {
  EXPECT_TRUE(ReadRegionFile("/dev/null").Regions.empty());
}

// A file delivered in two parts with a pause between them. The regions are those of both parts
// joined, so a reader that stops at the pause gives a different list.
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
  // A FIFO has no size and can run dry while its writer still has it open, which an ordinary file
  // on disk cannot show.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<Region> regions;
  // Keeps the text of an exception until the helper has returned. Without it, a read that threw
  // would leave the list empty and look right in the case that expects no regions.
  std::string failure;
  EXPECT_TRUE(testing::ReadFromAPausingWriter(
      fifo, c.first, c.rest,
      [&] {
        try {
          regions = ReadRegionFile(fifo).Regions;
        } catch (const std::exception& e) {
          failure = e.what();
        }
      },
      c.lateWriter))
      << "the reader took a pause for the end";
  EXPECT_EQ(failure, "");
  EXPECT_EQ(regions, c.regions);
}

// In the first case the cut falls inside a number: "1" and "5" must join to the radius 15.
// Stopping at the pause would give a valid circle of radius 1, so the mistake would raise no error
// and shows up just in the comparison. The closing lambda names the tests after their cases, which
// therefore must be unique and made of letters and digits.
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

// Shows how an error from the parser gains the file's name on its way through ReadRegionFile while
// keeping the line and detail found in the text.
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
    // The detail is the bare word that was refused, without quotes or the shape after the
    // semicolon, and the message is built around it. The path is available through FileName and
    // does not appear in the message.
    EXPECT_EQ(e.Detail(), "fk5");
    EXPECT_STREQ(e.what(),
                 "line 3: coordinate system 'fk5' is not supported; only image coordinates are "
                 "read");
  }
}

}  // namespace
}  // namespace tkv
