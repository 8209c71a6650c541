#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Region.h"

namespace tkv {

// Region files in the DS9 region format that astronomy and microscopy viewers
// exchange, in image coordinates only:
//
//   # Region file format: DS9 version 4.1
//   image
//   box(320.5,240.5,100,50,0) # text={spot}
//   circle(100,100,20) # background
//   -circle(110,100,3)
//   annulus(100,100,25,40) # background
//   ellipse(300,200,30,10,45)
//   polygon(10,10,60,15,35,50)
//   point(200,50) # point=cross
//   line(20,400,600,420)
//   # projection(20,300,600,300,5)
//
// - The coordinate system is given as a line of its own (`image`, or
//   `physical`, which DS9 saves by default and which is the same for the FITS
//   files the program exports) or as a prefix (`image;circle(...)`); shapes
//   before any system are read in image coordinates, as DS9 does for an image
//   without a physical transform. Any other system (fk5, wcs, ...) is refused.
// - The shapes and their numbers are those of core/ShapeTable.h: box, circle,
//   polygon, line, DS9's projection (a line with a width, which DS9 writes
//   commented out as "# projection(...)"), ellipse, annulus (more radii make
//   one ring per consecutive pair, and `annulus(x,y,inner,outer,n=N)` makes N
//   rings of equal width) and point (also DS9's older `circle point(x,y)`).
//   The numbers are separated by commas or spaces; several commands may share
//   a line separated by ";". Names are case-blind.
// - A leading "-" makes an exclusion region (Region::Exclude), "+" an
//   ordinary one. A file of exclusion regions alone is refused: they have
//   nothing to exclude from.
// - Properties after "#": `text={name}` (or "name" or 'name') names the
//   region, `background` or `source=0` marks it as background, `source` or
//   `source=1` as a source, `include=0` as an exclusion; the others (colours,
//   fonts, point kinds, ...) are read and ignored. A `global` line's
//   properties hold for the regions after it.
// - Valid DS9 regions that hold nothing this program measures (text, vector,
//   ruler, compass, the panda family, segment, composite with its members,
//   DS9's box and ellipse annuli) are skipped, and the reader says so with a
//   warning that names their lines. Other lines starting with "#" are
//   comments.
//
// Reading never executes or trusts anything in the file: numbers are read
// by StrToDecimal only and every region is checked by CheckRegion. A file
// that is not text, too large, or has one bad line loads nothing.

inline constexpr std::size_t MaxRegionFileBytes = 8 * 1024 * 1024;
inline constexpr std::size_t MaxRegionsInFile = 100000;

enum class RegionFileErrorCode {
  NotText = 1,       // a NUL or other control byte, or bytes that are not UTF-8
  TooLarge,          // more than MaxRegionFileBytes
  TooManyRegions,    // more than MaxRegionsInFile
  OtherCoordinates,  // a coordinate system other than image (or physical)
  NotARegion,        // a command that is neither a shape nor a coordinate system
  ExclusionsAlone,   // exclusion regions and nothing to exclude them from
  BadNumber,         // an argument ReadDecimal refuses; the detail is its message
  WrongNumberCount,  // a shape with too few or too many numbers
  BadRegion,         // numbers CheckRegion refuses (a negative radius, ...)
  Unterminated,      // a missing ")" or an unclosed text
};

// The message of an error: `detail` is the word or text it is about.
std::string RegionFileErrorMessage(RegionFileErrorCode code, std::string_view detail);

// A region file that cannot be read (or regions that cannot be written).
// what() is "line N: " + the message, or the message alone for the file as a
// whole (Line() 0).
class RegionFileError : public std::runtime_error {
 public:
  RegionFileError(RegionFileErrorCode code, std::size_t line, std::string_view detail,
                  std::string fileName = {});

  RegionFileErrorCode Code() const { return code_; }
  std::size_t Line() const { return line_; }
  const std::string& Detail() const { return detail_; }
  const std::string& FileName() const { return fileName_; }

 private:
  RegionFileErrorCode code_;
  std::size_t line_;
  std::string detail_;
  std::string fileName_;
};

// Regions of one kind that a file holds and this program does not measure,
// skipped as the file was read.
struct RegionFileWarning {
  std::string Kind;                // "text", "panda", "box annulus", ...
  std::size_t Regions = 0;         // how many of them
  std::vector<std::size_t> Lines;  // the lines that hold them, in order

  // "lines 4-6, 9: skipped 2 text regions, which this program does not
  // measure" (at most the first 10 runs of lines are named).
  std::string Message() const;

  friend bool operator==(const RegionFileWarning&, const RegionFileWarning&) = default;
};

// What a region file gives: its regions in order, and a warning for each
// kind of region it skipped, in the order they first appear.
struct RegionFileContents {
  std::vector<Region> Regions;
  std::vector<RegionFileWarning> Warnings;
};

// The regions of a region file's text. Throws RegionFileError.
RegionFileContents ParseRegions(std::string_view text);

// Reads a region file (ReadWholeFile): a pipe to its real end however slowly
// it is written, a FIFO that nobody writes yet once a writer comes (as cat
// does), and never beyond MaxRegionFileBytes. Throws IoError when the file
// cannot be read (2 missing, 5 a folder or not readable, ...) and
// RegionFileError, naming the file, for its contents.
RegionFileContents ReadRegionFile(const std::string& fileName);

// The regions as a region file's text, which ParseRegions reads back as the
// same regions (every number written with all its digits). Lines of width 1
// are written as line(...), other lines as DS9's "# projection(...)".
// Exclusion regions are written with DS9's leading "-".
// Throws RegionFileError for a region that CheckRegion refuses (BadRegion) and
// for exclusion regions alone (ExclusionsAlone), which no reader could use.
std::string FormatRegions(std::span<const Region> regions);

// Writes FormatRegions(regions) through WriteFileContents: a failure leaves a
// former file as it was. Throws RegionFileError before writing anything for a
// region that cannot be written, FileWriteError (an IoError) for the file.
void WriteRegionFile(const std::string& fileName, std::span<const Region> regions);

}  // namespace tkv
