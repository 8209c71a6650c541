/*
 * Holds the table of shape words, each with the numbers it takes, a way to build shapes from them
 * and a way back. To read a shape, find the row by its word, test the count with AcceptsCount and
 * only then call Build, which indexes the required numbers unchecked. Writing goes through
 * ShapeCall, which lets SyntaxOf choose the row. The count checks and the wording of what is
 * wanted derive from the same rows, so they follow a change of the table.
 */
#include "core/ShapeTable.h"

#include <algorithm>
#include <array>

#include "core/DecimalText.h"

namespace tkv {

namespace {

// An empty default makes a number required; one with a value may be left out. Numbers are matched
// by position, so optional ones come last. The default is written again in the row's Build, and
// both have to change together.
constexpr ShapeParameter BoxParameters[] = {
    {"x", {}}, {"y", {}}, {"width", {}}, {"height", {}}, {"angle", 0.0}};
constexpr ShapeParameter CircleParameters[] = {{"x", {}}, {"y", {}}, {"radius", {}}};
constexpr ShapeParameter VertexParameters[] = {{"x", {}}, {"y", {}}};
constexpr ShapeParameter LineParameters[] = {{"x1", {}}, {"y1", {}}, {"x2", {}}, {"y2", {}}};
constexpr ShapeParameter ProjectionParameters[] = {
    {"x1", {}}, {"y1", {}}, {"x2", {}}, {"y2", {}}, {"width", 1.0}};
constexpr ShapeParameter EllipseParameters[] = {
    {"x", {}}, {"y", {}}, {"rx", {}}, {"ry", {}}, {"angle", 0.0}};
constexpr ShapeParameter AnnulusParameters[] = {{"x", {}}, {"y", {}}, {"inner", {}}, {"outer", {}}};
constexpr ShapeParameter PointParameters[] = {{"x", {}}, {"y", {}}};

bool Always(const Shape&) {
  return true;
}

// The numbers past the required ones take their defaults.
double Or(std::span<const double> v, std::size_t i, double fallback) {
  return i < v.size() ? v[i] : fallback;
}

// Order matters where a kind has two rows: lookups by kind take the first that fits, so line
// stands before projection. Numbers lists the values in the order Build reads them, and its
// std::get throws for a shape of another kind.
const ShapeSyntax Rows[] = {
    {.Word = "box",
     .Kind = ShapeKind::Box,
     .ClassName = "Box",
     .Parameters = BoxParameters,
     .AnnulusName = "box annulus",
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           out.emplace_back(BoxShape{{v[0], v[1]}, v[2], v[3], Or(v, 4, 0)});
         },
     .Numbers =
         [](const Shape& s) {
           const auto& b = std::get<BoxShape>(s);
           return std::vector<double>{b.Centre.X, b.Centre.Y, b.Width, b.Height, b.Angle};
         }},
    {.Word = "circle",
     .Kind = ShapeKind::Circle,
     .ClassName = "Circle",
     .Parameters = CircleParameters,
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           out.emplace_back(CircleShape{{v[0], v[1]}, v[2]});
         },
     .Numbers =
         [](const Shape& s) {
           const auto& c = std::get<CircleShape>(s);
           return std::vector<double>{c.Centre.X, c.Centre.Y, c.Radius};
         }},
    {.Word = "polygon",
     .Kind = ShapeKind::Polygon,
     .ClassName = "Polygon",
     .Parameters = VertexParameters,
     .Repeats = true,
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           PolygonShape polygon;
           polygon.Vertices.reserve(v.size() / 2);
           for (std::size_t i = 0; i + 1 < v.size(); i += 2)
             polygon.Vertices.push_back({v[i], v[i + 1]});
           out.emplace_back(std::move(polygon));
         },
     .Numbers =
         [](const Shape& s) {
           std::vector<double> numbers;
           for (const ImagePoint& p : std::get<PolygonShape>(s).Vertices) {
             numbers.push_back(p.X);
             numbers.push_back(p.Y);
           }
           return numbers;
         }},
    {.Word = "line",
     .Kind = ShapeKind::Line,
     .ClassName = "Line",
     .Parameters = LineParameters,
     .Writes = [](const Shape& s) { return std::get<LineShape>(s).Width == 1; },
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           out.emplace_back(LineShape{{v[0], v[1]}, {v[2], v[3]}, 1});
         },
     .Numbers =
         [](const Shape& s) {
           // The width is left out: Writes accepts this row only for width 1, which Build puts
           // back.
           const auto& l = std::get<LineShape>(s);
           return std::vector<double>{l.Start.X, l.Start.Y, l.End.X, l.End.Y};
         }},
    // DS9's line has no width; a line with a width is its projection, which
    // it writes as a comment.
    {.Word = "projection",
     .Kind = ShapeKind::Line,
     .ClassName = "Line",
     .Parameters = ProjectionParameters,
     .Commented = true,
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           out.emplace_back(LineShape{{v[0], v[1]}, {v[2], v[3]}, Or(v, 4, 1)});
         },
     .Numbers =
         [](const Shape& s) {
           const auto& l = std::get<LineShape>(s);
           return std::vector<double>{l.Start.X, l.Start.Y, l.End.X, l.End.Y, l.Width};
         }},
    {.Word = "ellipse",
     .Kind = ShapeKind::Ellipse,
     .ClassName = "Ellipse",
     .Parameters = EllipseParameters,
     .AnnulusName = "ellipse annulus",
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           out.emplace_back(EllipseShape{{v[0], v[1]}, v[2], v[3], Or(v, 4, 0)});
         },
     .Numbers =
         [](const Shape& s) {
           const auto& e = std::get<EllipseShape>(s);
           return std::vector<double>{e.Centre.X, e.Centre.Y, e.RadiusX, e.RadiusY, e.Angle};
         }},
    {.Word = "annulus",
     .Kind = ShapeKind::Annulus,
     .ClassName = "Annulus",
     .Parameters = AnnulusParameters,
     .MoreRadii = true,
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           // Neighbouring radii bound one ring each, so n radii add n - 1 shapes: the numbers x,
           // y, 1, 2, 3 give the rings 1 to 2 and 2 to 3.
           for (std::size_t i = 2; i + 1 < v.size(); ++i)
             out.emplace_back(AnnulusShape{{v[0], v[1]}, v[i], v[i + 1]});
         },
     .Numbers =
         [](const Shape& s) {
           const auto& a = std::get<AnnulusShape>(s);
           return std::vector<double>{a.Centre.X, a.Centre.Y, a.Inner, a.Outer};
         }},
    {.Word = "point",
     .Kind = ShapeKind::Point,
     .ClassName = "Point",
     .Parameters = PointParameters,
     .Writes = Always,
     .Build =
         [](std::span<const double> v, std::vector<Shape>& out) {
           out.emplace_back(PointShape{{v[0], v[1]}});
         },
     .Numbers =
         [](const Shape& s) {
           const auto& p = std::get<PointShape>(s);
           return std::vector<double>{p.Centre.X, p.Centre.Y};
         }},
};

std::size_t Required(const ShapeSyntax& syntax) {
  return static_cast<std::size_t>(
      std::count_if(syntax.Parameters.begin(), syntax.Parameters.end(),
                    [](const ShapeParameter& p) { return !p.Default.has_value(); }));
}

std::string ParameterList(const ShapeSyntax& syntax) {
  std::string text;
  for (const ShapeParameter& p : syntax.Parameters) {
    // The comma goes inside the bracket of an optional name, so a box reads
    // x,y,width,height[,angle].
    const std::string separator = text.empty() ? "" : ",";
    text +=
        p.Default ? "[" + separator + std::string(p.Name) + "]" : separator + std::string(p.Name);
  }
  return text;
}

}  // namespace

std::span<const ShapeSyntax> ShapeSyntaxes() {
  return Rows;
}

// The match is exact, case included; the pointer leads into the static table and is null for an
// unknown word.
const ShapeSyntax* FindShapeSyntax(std::string_view word) {
  for (const ShapeSyntax& row : Rows)
    if (row.Word == word) return &row;
  return nullptr;
}

const ShapeSyntax& KindSyntax(ShapeKind kind) {
  for (const ShapeSyntax& row : Rows)
    if (row.Kind == kind) return row;
  return Rows[0];  // every kind has a row
}

const ShapeSyntax& SyntaxOf(const Shape& shape) {
  // Relies on the alternatives of the Shape variant standing in the same order as the ShapeKind
  // values.
  const auto kind = static_cast<ShapeKind>(shape.index());
  // A line of width 1 stops at the line row; one of width 3 fails its Writes and goes on to
  // projection.
  for (const ShapeSyntax& row : Rows)
    if (row.Kind == kind && row.Writes(shape)) return row;
  return KindSyntax(kind);
}

// A polygon needs at least 3 vertices in whole pairs, so 6 and 8 pass and 7 does not. An annulus
// takes 4 or more, and a box 4 or 5, as its angle may be left out.
bool AcceptsCount(const ShapeSyntax& syntax, std::size_t count) {
  const std::size_t all = syntax.Parameters.size();
  if (syntax.Repeats) return count >= 3 * all && count % all == 0;
  if (syntax.MoreRadii) return count >= all;
  return count >= Required(syntax) && count <= all;
}

// For a box or an ellipse this means 6 numbers or more. AcceptsCount refuses the same count, so
// this test tells such an annulus from a plain mistake.
bool MakesSkippedAnnulus(const ShapeSyntax& syntax, std::size_t count) {
  return syntax.AnnulusName != nullptr && count > syntax.Parameters.size();
}

// An ellipse gives "4 or 5 numbers (x,y,rx,ry[,angle])", a polygon "3 or more pairs of numbers
// (x1,y1,x2,y2,x3,y3,...)".
std::string NumbersWanted(const ShapeSyntax& syntax) {
  const std::size_t all = syntax.Parameters.size(), required = Required(syntax);
  if (syntax.Repeats) {
    std::string names;
    for (std::size_t vertex = 1; vertex <= 3; ++vertex)
      for (const ShapeParameter& p : syntax.Parameters)
        names += std::string(p.Name) + std::to_string(vertex) + ",";
    return "3 or more pairs of numbers (" + names + "...)";
  }
  if (syntax.MoreRadii)
    return std::to_string(all) + " or more numbers (" + ParameterList(syntax) + "[,radius...])";
  // Names just the two ends, which is exact while a row has at most one optional number.
  const std::string count = required == all
                                ? std::to_string(all)
                                : std::to_string(required) + " or " + std::to_string(all);
  return count + " numbers (" + ParameterList(syntax) + ")";
}

// The comment mark comes before the minus sign, so an excluded line of width 3 starts with "#
// -projection(". Optional numbers are written out even when they equal their default.
std::string ShapeCall(const Shape& shape, bool exclude) {
  const ShapeSyntax& syntax = SyntaxOf(shape);
  std::string text = syntax.Commented ? "# " : "";
  text += (exclude ? "-" : "") + std::string(syntax.Word) + "(";
  bool first = true;
  for (double number : syntax.Numbers(shape)) {
    text += (first ? "" : ",") + DecimalToStr(number);
    first = false;
  }
  return text + ")";
}

// These words have no row in the table, so FindShapeSyntax gives null for them; this tells them
// from words not known at all.
bool IsUnmeasuredDs9Shape(std::string_view word) {
  static constexpr std::array<std::string_view, 9> Words = {
      "text", "vector", "ruler", "compass", "panda", "epanda", "bpanda", "segment", "composite"};
  return std::find(Words.begin(), Words.end(), word) != Words.end();
}

}  // namespace tkv
