#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tkv {

// A point in image coordinates as the planes address them: pixel [x, y] has
// its centre at (x, y), so the image covers 0.5 <= x < 640.5 and
// 0.5 <= y < 480.5, with y = 1 the top row.
struct ImagePoint {
  double X = 0;
  double Y = 0;

  friend bool operator==(const ImagePoint&, const ImagePoint&) = default;
};

// A box of `Width` along its own x axis and `Height` across, centred on
// `Centre` and turned by `Angle` degrees from the image's x axis towards its
// y axis. With y running down the rows this turns clockwise on the program's
// views; DS9, which draws y upwards, shows the same box turned
// counter-clockwise, and both hold the same pixels.
struct BoxShape {
  ImagePoint Centre;
  double Width = 0;
  double Height = 0;
  double Angle = 0;

  friend bool operator==(const BoxShape&, const BoxShape&) = default;
};

struct CircleShape {
  ImagePoint Centre;
  double Radius = 0;

  friend bool operator==(const CircleShape&, const CircleShape&) = default;
};

// A closed polygon through its vertices in order; which pixels it holds
// follows the even-odd rule, so a self-crossing outline holds the parts it
// encloses an odd number of times.
struct PolygonShape {
  std::vector<ImagePoint> Vertices;

  friend bool operator==(const PolygonShape&, const PolygonShape&) = default;
};

// A line from `Start` to `End` with a `Width` across it, for profiles. Its
// area is the box around the line, `Width` across and half a pixel longer at
// each end, so that a line from one pixel centre to another holds both end
// pixels. A line of zero length has no direction and holds no pixel.
struct LineShape {
  ImagePoint Start;
  ImagePoint End;
  double Width = 1;

  friend bool operator==(const LineShape&, const LineShape&) = default;
};

// The order of the alternatives is the order of ShapeKind.
using Shape = std::variant<BoxShape, CircleShape, PolygonShape, LineShape>;

enum class ShapeKind { Box, Circle, Polygon, Line };

// "box", "circle", "polygon" or "line": the word of tables and region files.
std::string_view ShapeName(ShapeKind kind);

// A region as the user draws or a region file gives it: a shape, an optional
// name, and whether it is the background that source regions are measured
// against.
struct Region {
  Region() = default;
  Region(Shape geometry, std::string name = {}, bool background = false)
      : Geometry(std::move(geometry)), Name(std::move(name)), Background(background) {}

  Shape Geometry;
  std::string Name;
  bool Background = false;

  ShapeKind Kind() const { return static_cast<ShapeKind>(Geometry.index()); }

  friend bool operator==(const Region&, const Region&) = default;
};

// Coordinates and sizes beyond this are refused: nothing that far from a
// 640 x 480 image can be meant, and keeping them bounded keeps every square
// and product of the pixel rule finite.
inline constexpr double MaxRegionCoordinate = 1e6;

// The most bytes a region name may have.
inline constexpr std::size_t MaxRegionNameBytes = 1000;

// What makes a region unusable. Every front end checks a region it builds
// from outside input (a file, the command line, Python) with CheckRegion.
enum class RegionProblem {
  None,
  NotFinite,       // a coordinate or size is infinite or not a number
  TooFar,          // beyond +-MaxRegionCoordinate
  NegativeSize,    // a width, height or radius below 0
  TooFewVertices,  // a polygon of fewer than 3 vertices
  BadName,         // control characters, too long, or not writable in a region file
};

std::string RegionProblemMessage(RegionProblem problem);

RegionProblem CheckRegion(const Region& region);

// Whether a name can stand in a region file: no control characters, at most
// MaxRegionNameBytes, and at least one of the delimiters }, " and ' free to
// enclose it.
bool IsWritableRegionName(std::string_view name);

}  // namespace tkv
