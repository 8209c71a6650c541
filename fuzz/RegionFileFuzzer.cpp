// Region files of any bytes: reading never fails but with RegionFileError,
// names the line it stopped at, and gives only regions that CheckRegion
// accepts; what it reads is written and read back as the same regions, and
// the pixels of every region are well-formed spans within the image that
// agree with the point test.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/CountPlane.h"
#include "core/ImageCoordinates.h"
#include "core/RegionFile.h"
#include "core/RegionPixels.h"
#include "fuzz/FuzzSupport.h"

namespace {

using tkv::fuzzing::Require;

void CheckSpans(const tkv::Region& region) {
  const tkv::PixelSpans spans = tkv::ShapeSpans(region.Geometry);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const tkv::PixelSpan& s = spans[i];
    Require(
        s.Y >= 1 && s.Y <= tkv::PlaneHeight && s.X0 >= 1 && s.X0 <= s.X1 && s.X1 <= tkv::PlaneWidth,
        "a span lies within the image");
    Require(i == 0 || spans[i - 1].Y < s.Y || spans[i - 1].X1 < s.X0, "spans are in order");
    // The ends of each span and the pixels just beside them agree with the
    // point test, which takes image coordinates.
    const int y = tkv::ImageYOfPlaneRow(s.Y);
    Require(tkv::ShapeHoldsPixel(region.Geometry, s.X0, y), "the first pixel is held");
    Require(tkv::ShapeHoldsPixel(region.Geometry, s.X1, y), "the last pixel is held");
    const bool leftFree = i == 0 || spans[i - 1].Y != s.Y || spans[i - 1].X1 + 1 < s.X0;
    if (leftFree && s.X0 > 1)
      Require(!tkv::ShapeHoldsPixel(region.Geometry, s.X0 - 1, y), "left of a span is free");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                     std::count(text.begin(), text.end(), '\r'));
  tkv::RegionFileContents contents;
  try {
    contents = tkv::ParseRegions(text);
  } catch (const tkv::RegionFileError& e) {
    Require(e.Line() >= 1 && e.Line() <= lines + 1, "an error names a line of the text");
    Require(std::string_view(e.what()).size() < 400, "a message stays short");
    return 0;
  }
  for (const tkv::RegionFileWarning& warning : contents.Warnings) {
    Require(!warning.Lines.empty() && warning.Regions >= 1, "a warning names what it skipped");
    for (std::size_t line : warning.Lines)
      Require(line >= 1 && line <= lines + 1, "a warning names lines of the text");
    Require(warning.Message().size() < 400, "a warning stays short");
  }
  const std::vector<tkv::Region>& regions = contents.Regions;
  for (const tkv::Region& region : regions) {
    Require(tkv::CheckRegion(region) == tkv::RegionProblem::None, "read regions are valid");
    CheckSpans(region);
  }
  Require(tkv::ParseRegions(tkv::FormatRegions(regions)).Regions == regions,
          "written regions read back the same");
  return 0;
}
