#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Region.h"

namespace tkv {

// One table says how every kind of shape is written: its word, its numbers in
// order, how a shape is built from them and which numbers it writes. Region
// files (reading and writing), the tables' shape column and Python's classes
// and repr all read it, so adding a shape is adding a row.

// One number of a shape.
struct ShapeParameter {
  std::string_view Name;
  // A trailing number with a default may be left out: a region file may omit
  // it, and Python takes it as a keyword, shown in a repr only when it is not
  // the default. Region files are always written with every number.
  std::optional<double> Default;
};

struct ShapeSyntax {
  std::string_view Word;       // in region files and tables: "circle"
  ShapeKind Kind;              // the kind it builds
  std::string_view ClassName;  // the Python class: "Circle"
  std::span<const ShapeParameter> Parameters;

  // The parameters repeat, at least 3 times: a polygon's vertices.
  bool Repeats = false;
  // Each number past the parameters is one more radius, and consecutive
  // radii make one ring each: DS9's annulus(x,y,r1,r2,r3,...).
  bool MoreRadii = false;
  // More numbers than the parameters make DS9's annulus of this shape, a
  // kind this program does not measure: "box annulus".
  const char* AnnulusName = nullptr;
  // DS9 writes the shape after "# " for other programs to skip: projection.
  bool Commented = false;

  // Whether this row writes `shape`, one of its kind (some kinds have two
  // rows: a line of width 1 is a DS9 line, any other a projection).
  bool (*Writes)(const Shape& shape) = nullptr;
  // The shapes of numbers whose count AcceptsCount allows.
  void (*Build)(std::span<const double> numbers, std::vector<Shape>& shapes) = nullptr;
  // The numbers of a shape this row writes, in order.
  std::vector<double> (*Numbers)(const Shape& shape) = nullptr;
};

// Every row, in the order of ShapeKind (a kind's first row is the one that
// names it).
std::span<const ShapeSyntax> ShapeSyntaxes();

// The row of a word (lower case), or none.
const ShapeSyntax* FindShapeSyntax(std::string_view word);

// The row of a kind that names it ("line" for every line).
const ShapeSyntax& KindSyntax(ShapeKind kind);

// The row that writes a shape.
const ShapeSyntax& SyntaxOf(const Shape& shape);

// Whether `count` numbers give shapes of this row (a count past the
// parameters that makes AnnulusName is not accepted).
bool AcceptsCount(const ShapeSyntax& syntax, std::size_t count);

// Whether `count` numbers make the row's annulus, which is skipped.
bool MakesSkippedAnnulus(const ShapeSyntax& syntax, std::size_t count);

// How many numbers a row takes, for messages: "3 numbers (x,y,radius)",
// "4 or 5 numbers (x,y,width,height[,angle])".
std::string NumbersWanted(const ShapeSyntax& syntax);

// The shape as a region file writes it: "circle(100,20,8)", every number
// with all its digits; "# projection(...)" for a commented row; DS9's
// leading "-" for an exclusion region ("-circle(...)", "# -projection(...)").
std::string ShapeCall(const Shape& shape, bool exclude = false);

// Words of DS9 regions that are valid but hold nothing this program
// measures (text, vector, ruler, compass, the panda family, composite,
// segment, ...): region files skip them with a warning.
bool IsUnmeasuredDs9Shape(std::string_view word);

}  // namespace tkv
