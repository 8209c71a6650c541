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
//   polygon(10,10,60,15,35,50)
//   line(20,400,600,420)
//   # projection(20,300,600,300,5)
//
// - The coordinate system is given as a line of its own (`image`, as DS9
//   saves it) or as a prefix (`image;circle(...)`); shapes before any system
//   are read in image coordinates, as DS9 does for an image without a
//   physical transform. Any other system (fk5, physical, ...) is refused.
// - box(x,y,w,h[,angle]), circle(x,y,r), polygon(x1,y1,x2,y2,x3,y3,...),
//   line(x1,y1,x2,y2), and DS9's projection(x1,y1,x2,y2,width), a line with
//   a width, which DS9 writes commented out as "# projection(...)". The
//   numbers are separated by commas or spaces; several commands may share a
//   line separated by ";". Names are case-blind.
// - Properties after "#": `text={name}` (or "name" or 'name') names the
//   region, `background` marks it as background, `source` as a source; the
//   others (colours, fonts, ...) are read and ignored.
// - Other lines starting with "#" are comments, and `global` lines are read
//   and ignored.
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
  OtherCoordinates,  // a coordinate system other than image
  UnsupportedShape,  // a DS9 shape this program does not measure (ellipse, ...)
  NotARegion,        // a command that is neither a shape nor a coordinate system
  ExcludedRegion,    // a shape excluded with "-"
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

// The regions of a region file's text, in order. Throws RegionFileError.
std::vector<Region> ParseRegions(std::string_view text);

// Reads a region file (ReadWholeFile): a pipe to its real end however slowly
// it is written, a FIFO that nobody writes yet once a writer comes (as cat
// does), and never beyond MaxRegionFileBytes. Throws IoError when the file cannot be read (2
// missing, 5 a folder or not readable, ...) and RegionFileError, naming the file, for its contents.
std::vector<Region> ReadRegionFile(const std::string& fileName);

// The regions as a region file's text, which ParseRegions reads back as the
// same regions (every number written with all its digits). Lines of width 1
// are written as line(...), other lines as DS9's "# projection(...)".
// Throws RegionFileError (BadRegion) for a region that CheckRegion refuses.
std::string FormatRegions(std::span<const Region> regions);

// Writes FormatRegions(regions) through WriteFileContents: a failure leaves a
// former file as it was. Throws RegionFileError before writing anything for a
// region that cannot be written, FileWriteError (an IoError) for the file.
void WriteRegionFile(const std::string& fileName, std::span<const Region> regions);

}  // namespace tkv
