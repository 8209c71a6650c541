/*
 * Decides whether a region can be used and puts the reason into words when it cannot. CheckRegion
 * picks the CheckShape overload for the shape held, and looks at the name only once the geometry
 * has passed. The overloads are built from a few checks of single numbers and report one problem,
 * the first in their own order. OnlyExclusions judges a whole list instead of one region.
 */
#include "core/Region.h"

#include <cmath>
#include <string>

#include "core/DecimalText.h"
#include "core/ShapeTable.h"

namespace tkv {

namespace {

RegionProblem CheckNumber(double value) {
  // Has to come before the bound: a NaN compares false with everything and would pass it, and an
  // infinity would be reported as TooFar. The bound itself, 1e6, is still accepted.
  if (!std::isfinite(value)) return RegionProblem::NotFinite;
  if (std::fabs(value) > MaxRegionCoordinate) return RegionProblem::TooFar;
  return RegionProblem::None;
}

// Zero is a valid size. The range is checked before the sign, so -2e6 gives TooFar and -2 gives
// NegativeSize.
RegionProblem CheckSize(double value) {
  if (const RegionProblem problem = CheckNumber(value); problem != RegionProblem::None)
    return problem;
  return value < 0 ? RegionProblem::NegativeSize : RegionProblem::None;
}

// The first problem among the values, in order.
RegionProblem FirstProblem(std::initializer_list<RegionProblem> problems) {
  // The checks in the list have all run by now; their order decides only which problem is
  // reported.
  for (RegionProblem problem : problems)
    if (problem != RegionProblem::None) return problem;
  return RegionProblem::None;
}

RegionProblem CheckPoint(const ImagePoint& point) {
  return FirstProblem({CheckNumber(point.X), CheckNumber(point.Y)});
}

RegionProblem CheckShape(const BoxShape& box) {
  // The angle is any finite number of degrees; only its remainder by 360
  // matters, so it need not be bounded.
  if (!std::isfinite(box.Angle)) return RegionProblem::NotFinite;
  return FirstProblem({CheckPoint(box.Centre), CheckSize(box.Width), CheckSize(box.Height)});
}

RegionProblem CheckShape(const CircleShape& circle) {
  return FirstProblem({CheckPoint(circle.Centre), CheckSize(circle.Radius)});
}

RegionProblem CheckShape(const PolygonShape& polygon) {
  // Vertices are checked before they are counted, so two vertices with a NaN among them give
  // NotFinite. An empty polygon passes the loop and gives TooFewVertices.
  for (const ImagePoint& vertex : polygon.Vertices)
    if (const RegionProblem problem = CheckPoint(vertex); problem != RegionProblem::None)
      return problem;
  return polygon.Vertices.size() < 3 ? RegionProblem::TooFewVertices : RegionProblem::None;
}

RegionProblem CheckShape(const LineShape& line) {
  return FirstProblem({CheckPoint(line.Start), CheckPoint(line.End), CheckSize(line.Width)});
}

// Stricter than CheckSize: 0 is refused too, and a negative radius gives NotPositive, not
// NegativeSize.
RegionProblem CheckRadius(double value) {
  if (const RegionProblem problem = CheckNumber(value); problem != RegionProblem::None)
    return problem;
  return value > 0 ? RegionProblem::None : RegionProblem::NotPositive;
}

RegionProblem CheckShape(const EllipseShape& ellipse) {
  if (!std::isfinite(ellipse.Angle)) return RegionProblem::NotFinite;
  return FirstProblem(
      {CheckPoint(ellipse.Centre), CheckRadius(ellipse.RadiusX), CheckRadius(ellipse.RadiusY)});
}

RegionProblem CheckShape(const AnnulusShape& annulus) {
  const RegionProblem problem = FirstProblem(
      {CheckPoint(annulus.Centre), CheckSize(annulus.Inner), CheckRadius(annulus.Outer)});
  if (problem != RegionProblem::None) return problem;
  // Compared only once both radii are known to be finite. An inner radius of 0 is allowed, but
  // equal radii, such as 5 and 5, are refused.
  return annulus.Inner < annulus.Outer ? RegionProblem::None : RegionProblem::InnerNotBelow;
}

RegionProblem CheckShape(const PointShape& point) {
  return CheckPoint(point.Centre);
}

}  // namespace

std::string_view ShapeName(ShapeKind kind) {
  return KindSyntax(kind).Word;
}

std::string RegionProblemMessage(RegionProblem problem) {
  switch (problem) {
    case RegionProblem::None:
      return "no problem";
    case RegionProblem::NotFinite:
      return "a coordinate or size is not a finite number";
    case RegionProblem::TooFar:
      return "a coordinate or size lies beyond +-" + DecimalToStr(MaxRegionCoordinate);
    case RegionProblem::NegativeSize:
      return "a width, height or radius is negative";
    case RegionProblem::NotPositive:
      return "a radius must be above 0";
    case RegionProblem::InnerNotBelow:
      return "an annulus's inner radius must be below its outer radius";
    case RegionProblem::TooFewVertices:
      return "a polygon needs at least 3 vertices";
    case RegionProblem::BadName:
      return "a name may hold no control characters, at most " +
             std::to_string(MaxRegionNameBytes) + " bytes, and not all of }, \" and ' at once";
  }
  // Reached only by a value that is none of the enumerators, such as a number cast to the enum.
  return "unknown problem";
}

bool IsWritableRegionName(std::string_view name) {
  if (name.size() > MaxRegionNameBytes) return false;
  // Read as unsigned char, because where char is signed the bytes of UTF-8 letters from 0x80 up
  // would be negative and count as control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  // One unused delimiter is enough: a name with } and " in it can still stand between single
  // quotes. An empty name passes as well.
  const bool anyDelimiterFree = name.find('}') == std::string_view::npos ||
                                name.find('"') == std::string_view::npos ||
                                name.find('\'') == std::string_view::npos;
  return anyDelimiterFree;
}

bool OnlyExclusions(std::span<const Region> regions) {
  // Stays false for an empty list, which therefore does not count as exclusions alone.
  bool anyExclusion = false;
  for (const Region& region : regions) {
    if (!region.Exclude) return false;
    anyExclusion = true;
  }
  return anyExclusion;
}

RegionProblem CheckRegion(const Region& region) {
  // The overload is chosen at compile time for each alternative of Shape, so a new shape without
  // its own CheckShape does not compile.
  const RegionProblem problem =
      std::visit([](const auto& shape) { return CheckShape(shape); }, region.Geometry);
  if (problem != RegionProblem::None) return problem;
  return IsWritableRegionName(region.Name) ? RegionProblem::None : RegionProblem::BadName;
}

}  // namespace tkv
