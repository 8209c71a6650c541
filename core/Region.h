#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tkv {

// A point in image coordinates: DS9's image system on the FITS file the
// program exports, the coordinates a user reads and types everywhere. Pixel
// [x, y] has its centre at (x, y); x = 1..640 runs from the left and
// y = 1..480 from the BOTTOM row up, so the image covers 0.5 <= x < 640.5 and
// 0.5 <= y < 480.5. Planes and files keep their rows top first; the one place
// the two meet is core/ImageCoordinates.h.
struct ImagePoint {
  double X = 0;
  double Y = 0;

  friend bool operator==(const ImagePoint&, const ImagePoint&) = default;
};

// A box of `Width` along its own x axis and `Height` across, centred on
// `Centre` and turned by `Angle` degrees counter-clockwise from the image's
// x axis, as DS9 draws it (y upwards).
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

// A line from `Start` to `End` with a `Width` across it, for profiles. One
// rule decides its profile's steps and its pixels (LineSampling.h): the
// profile samples the line as scikit-image's profile_line does, and the line
// as a region holds the pixels those samples fall on, each once, so a line
// from one pixel centre to another holds both end pixels. It is drawn as the
// box around it, `Width` across and half a pixel longer at each end.
struct LineShape {
  ImagePoint Start;
  ImagePoint End;
  double Width = 1;

  friend bool operator==(const LineShape&, const LineShape&) = default;
};

// An ellipse with the semi-axis `RadiusX` along its own x axis and `RadiusY`
// across, turned by `Angle` degrees counter-clockwise as a box is.
struct EllipseShape {
  ImagePoint Centre;
  double RadiusX = 0;
  double RadiusY = 0;
  double Angle = 0;

  friend bool operator==(const EllipseShape&, const EllipseShape&) = default;
};

// The ring between two circles about one centre, `Inner` < `Outer`: DS9's
// annulus, the usual shape of a background around a source.
struct AnnulusShape {
  ImagePoint Centre;
  double Inner = 0;
  double Outer = 0;

  friend bool operator==(const AnnulusShape&, const AnnulusShape&) = default;
};

// A single point; it holds the one pixel under it, the pixel [x, y] with
// x - 0.5 <= X < x + 0.5 and y - 0.5 < Y <= y + 0.5 (RegionPixels.h). (Its
// position is called the centre, as every shape's but the polygon's and the
// line's is.)
struct PointShape {
  ImagePoint Centre;

  friend bool operator==(const PointShape&, const PointShape&) = default;
};

// The order of the alternatives is the order of ShapeKind.
using Shape = std::variant<BoxShape, CircleShape, PolygonShape, LineShape, EllipseShape,
                           AnnulusShape, PointShape>;

enum class ShapeKind { Box, Circle, Polygon, Line, Ellipse, Annulus, Point };

// "box", "circle", "polygon", "line", "ellipse", "annulus" or "point": the
// word of tables and region files.
std::string_view ShapeName(ShapeKind kind);

// A region as the user draws or a region file gives it: a shape, an optional
// name, whether it is the background that source regions are measured
// against, and whether it is an exclusion region (DS9's leading "-"), whose
// pixels are taken out of every other region of its set and which has no
// measurement of its own.
struct Region {
  Region() = default;
  Region(Shape geometry, std::string name = {}, bool background = false)
      : Geometry(std::move(geometry)), Name(std::move(name)), Background(background) {}

  Shape Geometry;
  std::string Name;
  bool Background = false;
  bool Exclude = false;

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
  NotPositive,     // an ellipse's radius, or an annulus's outer radius, not above 0
  InnerNotBelow,   // an annulus whose inner radius is not below its outer radius
  TooFewVertices,  // a polygon of fewer than 3 vertices
  BadName,         // control characters, too long, or not writable in a region file
};

std::string RegionProblemMessage(RegionProblem problem);

RegionProblem CheckRegion(const Region& region);

// Whether the regions hold exclusion regions and nothing to exclude their
// pixels from: no region that is not an exclusion.
bool OnlyExclusions(std::span<const Region> regions);

// Whether a name can stand in a region file: no control characters, at most
// MaxRegionNameBytes, and at least one of the delimiters }, " and ' free to
// enclose it.
bool IsWritableRegionName(std::string_view name);

}  // namespace tkv
