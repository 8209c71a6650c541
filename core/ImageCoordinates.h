#pragma once

#include <cstdint>

#include "core/CountPlane.h"
#include "core/Region.h"

namespace tkv {

// Where a user's image coordinates meet the planes' rows.
//
// Every position a user reads or types (readouts, region files, tables,
// options, Python's regions) is in DS9's image coordinates on the FITS file
// the program exports: x = 1..640 from the left, y = 1..480 from the bottom
// row up. Planes, TKV files and arrays keep their rows in file order, row 1
// (array row 0) at the top, as the views show them. The two y's mirror each
// other, and the mirror is its own inverse:
//
//   row = 481 - y        y = 481 - row
//
// so pixel [x, y] = [100, 1] is plane element (100, 480), the last row of the
// file and of a numpy array (counts[479, 99]).
constexpr double PlaneRowOfImageY(double y) {
  return PlaneHeight + 1 - y;
}
constexpr int PlaneRowOfImageY(int y) {
  return PlaneHeight + 1 - y;
}
constexpr double ImageYOfPlaneRow(double row) {
  return PlaneHeight + 1 - row;
}
constexpr int ImageYOfPlaneRow(int row) {
  return PlaneHeight + 1 - row;
}

// A picture shows the whole image scaled to `width` x `height` screen pixels,
// (0, 0) its top-left corner. These map between a point of the picture and
// the image point drawn there.
inline ImagePoint ImagePointOnPicture(double px, double py, double width, double height) {
  return {px * PlaneWidth / width + 0.5, ImageYOfPlaneRow(py * PlaneHeight / height + 0.5)};
}
inline void PicturePointOf(const ImagePoint& point, double width, double height, double& px,
                           double& py) {
  px = (point.X - 0.5) * width / PlaneWidth;
  py = (PlaneRowOfImageY(point.Y) - 0.5) * height / PlaneHeight;
}

// The plane element (x, row) drawn at the screen pixel (px, py) of a picture
// of width x height (0 <= px < width, 0 <= py < height); when the picture is
// reduced, the first of those the screen pixel covers.
struct PlanePixel {
  int X = 0;
  int Row = 0;

  friend bool operator==(const PlanePixel&, const PlanePixel&) = default;
};
inline PlanePixel PlanePixelOnPicture(int px, int py, int width, int height) {
  return {static_cast<int>(std::int64_t{px} * PlaneWidth / width) + 1,
          static_cast<int>(std::int64_t{py} * PlaneHeight / height) + 1};
}

}  // namespace tkv
