/*
 * Gives Python its region classes, region files and pixel masks. Each Python region holds one C++
 * Region by value, and its class tells the kind of shape. Objects made in Python pass through
 * Make, which checks them; those read from a file are wrapped by ToPython. Other bindings get the
 * C++ value back through RegionOf and RegionsOf. The shape table supplies the numbers' names and
 * order for properties, repr and pickling, so the constructors in DefineRegions have to agree with
 * it. DefineRegions also creates the exception and warning types, which ReadRegions depends on.
 */
#include "python/Regions.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <string>

#include "core/CountPlane.h"
#include "core/DecimalText.h"
#include "core/RegionFile.h"
#include "core/RegionPixels.h"
#include "core/ShapeTable.h"
#include "python/Arguments.h"
#include "python/Initialised.h"
#include "python/Interruption.h"
#include "python/StoppableRead.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

using namespace pybind11::literals;

// The Python objects: one C++ holder per kind, all sharing the base. Each
// knows its class's name for messages.
struct PyRegion {
  // Each derived holder hides this with its own name. The choice is made at compile time through
  // the template argument, so Self without one reports tkv.Region whatever the object's class.
  static constexpr const char* Name = "tkv.Region";
  Region value;
};
struct PyBox : PyRegion {
  static constexpr const char* Name = "tkv.Box";
};
struct PyCircle : PyRegion {
  static constexpr const char* Name = "tkv.Circle";
};
struct PyPolygon : PyRegion {
  static constexpr const char* Name = "tkv.Polygon";
};
struct PyLine : PyRegion {
  static constexpr const char* Name = "tkv.Line";
};
struct PyEllipse : PyRegion {
  static constexpr const char* Name = "tkv.Ellipse";
};
struct PyAnnulus : PyRegion {
  static constexpr const char* Name = "tkv.Annulus";
};
struct PyPoint : PyRegion {
  static constexpr const char* Name = "tkv.Point";
};

// The region of `self`, an initialised object of class Holder.
template <class Holder = PyRegion>
Region& Self(py::handle self) {
  // Returns a reference into the Python object: writes through it change that object, and it is
  // valid only while the object lives.
  return Initialised<Holder>(self, Holder::Name).value;
}

// The flags every region takes as keywords.
struct Marks {
  std::string name;
  bool background = false;
  bool exclude = false;
};

Marks MarksOf(NameParameter name, FlagParameter background, FlagParameter exclude) {
  return {NameArgument(name, "name"), FlagArgument(background, "background"),
          FlagArgument(exclude, "exclude")};
}

template <class Holder>
Holder Make(Shape shape, Marks marks) {
  Holder holder;
  // The constructor is given no exclude flag, so it is set afterwards; the check runs last in
  // order to see the finished region. An invalid one throws before the holder is returned.
  holder.value = Region(std::move(shape), std::move(marks.name), marks.background);
  holder.value.Exclude = marks.exclude;
  if (const RegionProblem problem = CheckRegion(holder.value); problem != RegionProblem::None)
    throw py::value_error(RegionProblemMessage(problem));
  return holder;
}

double Number(py::handle value, const char* argument) {
  return RealArgument(value, argument);
}

// The (x, y) pairs of a polygon: any iterable of pairs, or an N x 2 array.
std::vector<ImagePoint> Points(py::handle points) {
  // Reads the pairs in one pass, so a generator works too. The number of points is not looked at
  // here: an empty iterable gives an empty list, which is left to CheckRegion in Make.
  const std::string expected = "points: expected (x, y) pairs";
  // Text is ruled out by hand because a str is iterable, and in the loop a two-character str such
  // as '12' would count as a pair.
  if (PyUnicode_Check(points.ptr()) || !py::isinstance<py::iterable>(points))
    throw py::type_error(expected);
  std::vector<ImagePoint> vertices;
  for (py::handle item : points) {
    if (PyUnicode_Check(item.ptr()) || !py::isinstance<py::sequence>(item) || py::len(item) != 2)
      throw py::type_error(expected);
    const auto pair = py::reinterpret_borrow<py::sequence>(item);
    vertices.push_back({Number(pair[0], "points"), Number(pair[1], "points")});
  }
  return vertices;
}

// The numbers of a region's class in order (a polygon's as its points), for
// the repr and for pickling.
py::tuple Arguments(const Region& region) {
  // Numbers are given in the order of the shape table. __reduce__ feeds them back to the
  // constructor by position, so each constructor must take its numbers in that same order.
  const ShapeSyntax& syntax = SyntaxOf(region.Geometry);
  const std::vector<double> numbers = syntax.Numbers(region.Geometry);
  if (syntax.Repeats) {
    py::list points;
    // The table gives a polygon as one flat list x1, y1, x2, y2 and so on; six numbers make i = 0,
    // 2, 4 and so three points.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
      points.append(py::make_tuple(numbers[i], numbers[i + 1]));
    return py::make_tuple(points);
  }
  py::tuple arguments(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) arguments[i] = py::float_(numbers[i]);
  return arguments;
}

// All three flags are listed even when unset, and the keys must match the constructors' keyword
// names, as __reduce__ passes them on with **.
py::dict Keywords(const Region& region) {
  py::dict keywords;
  keywords["name"] = region.Name;
  keywords["background"] = region.Background;
  keywords["exclude"] = region.Exclude;
  return keywords;
}

// tkv.Circle(100, 20, 8, name='spot'): the class and its numbers as the shape
// table names them, a trailing number with a default as a keyword when it is
// not the default, then the flags that are set.
std::string Repr(const Region& region) {
  const ShapeSyntax& syntax = SyntaxOf(region.Geometry);
  const std::vector<double> numbers = syntax.Numbers(region.Geometry);
  std::string text = "tkv." + std::string(syntax.ClassName) + "(";
  std::string separator;
  if (syntax.Repeats) {
    text += "[";
    // The numbers 1, 2, 3, 4, 5, 6 come out as [(1, 2), (3, 4), (5, 6)].
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
      text +=
          (i ? ", (" : "(") + DecimalToStr(numbers[i]) + ", " + DecimalToStr(numbers[i + 1]) + ")";
    text += "]";
    separator = ", ";
  } else {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const ShapeParameter& parameter = syntax.Parameters[i];
      // Leaving the number out is only faithful while the table's default equals the one in the
      // constructor (angle 0.0, width 1.0); otherwise the text would build another region.
      if (parameter.Default && numbers[i] == *parameter.Default) continue;
      text += separator;
      if (parameter.Default) text += std::string(parameter.Name) + "=";
      text += DecimalToStr(numbers[i]);
      separator = ", ";
    }
  }
  if (!region.Name.empty())
    text += separator + "name=" + std::string(py::repr(py::str(region.Name)));
  if (region.Background) text += separator + "background=True";
  if (region.Exclude) text += separator + "exclude=True";
  return text + ")";
}

// The Python object of the right kind for a region.
py::object ToPython(const Region& region) {
  // There is no default case, so compilers that warn about unhandled enum values point here when a
  // kind is added. The None below is reached only by a value outside the cases.
  switch (region.Kind()) {
    case ShapeKind::Box:
      // The outer braces are PyBox, the inner ones its PyRegion base, which takes a copy of the
      // region. The cast must use the derived holder: a PyRegion would reach Python as a bare
      // tkv.Region.
      return py::cast(PyBox{{region}});
    case ShapeKind::Circle:
      return py::cast(PyCircle{{region}});
    case ShapeKind::Polygon:
      return py::cast(PyPolygon{{region}});
    case ShapeKind::Line:
      return py::cast(PyLine{{region}});
    case ShapeKind::Ellipse:
      return py::cast(PyEllipse{{region}});
    case ShapeKind::Annulus:
      return py::cast(PyAnnulus{{region}});
    case ShapeKind::Point:
      return py::cast(PyPoint{{region}});
  }
  return py::none();
}

// The read-only numbers of a class, named and ordered as the shape table's
// fullest row of its kind names them (a line's width with the rest).
template <class Holder>
void DefineNumbers(py::class_<Holder, PyRegion>& type, ShapeKind kind) {
  // One kind can have several rows in the table, with different numbers of parameters. The longest
  // is taken, and the first of equal ones. The kind must have at least one row.
  const ShapeSyntax* fullest = nullptr;
  for (const ShapeSyntax& syntax : ShapeSyntaxes())
    if (syntax.Kind == kind && (!fullest || syntax.Parameters.size() > fullest->Parameters.size()))
      fullest = &syntax;
  for (std::size_t i = 0; i < fullest->Parameters.size(); ++i) {
    const std::string name(fullest->Parameters[i].Name);
    // The getter keeps a pointer to the table row and an index, not a value, so the table has to
    // last as long as the class. Each read works out all numbers of the region and picks one.
    type.def_property_readonly(
        name.c_str(),
        [fullest, i](py::handle self) { return fullest->Numbers(Self<Holder>(self).Geometry)[i]; },
        ("The region's " + name + ".").c_str());
  }
}

void RegisterRegionFileError(py::module_& module) {
  // Kept as a plain handle for the life of the process: a static py::object
  // would be released after the interpreter has gone.
  static const py::handle type =
      py::exception<RegionFileError>(module, "RegionFileError", PyExc_ValueError).release();
  py::setattr(type, "__doc__",
              py::str("A region file that cannot be read, or regions that cannot be written: a "
                      "ValueError whose line is the number of the bad line (0 for the file as a "
                      "whole) and filename the file's path, or None."));
  // The lambda captures nothing because pybind11 wants a plain function pointer here; it can still
  // reach the type, which is static.
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      // Rethrowing is the way to find the type behind an exception_ptr. Anything but a
      // RegionFileError leaves the lambda again, and pybind11 hands it to the next translator.
      if (error) std::rethrow_exception(error);
    } catch (const RegionFileError& e) {
      const py::object instance = type(e.what());
      instance.attr("line") = e.Line();
      if (e.FileName().empty()) {
        instance.attr("filename") = py::none();
      } else {
        // Decoded the way Python decodes paths, which keeps bytes that are not valid in the file
        // system's encoding on platforms using surrogateescape. The call returns a new reference,
        // hence the steal; null means that a Python error is set.
        const py::object fileName = py::reinterpret_steal<py::object>(
            PyUnicode_DecodeFSDefaultAndSize(e.FileName().data(), e.FileName().size()));
        if (!fileName) throw py::error_already_set();
        instance.attr("filename") = fileName;
      }
      PyErr_SetObject(type.ptr(), instance.ptr());
    }
  });
}

// tkv.RegionFileWarning, the category of the warnings tkv.read_regions gives.
py::handle RegionFileWarningType(py::module_* module = nullptr) {
  static py::handle type;  // kept for the life of the process, as above
  // With a module this creates the type and adds it there; without one it only looks it up.
  // DefineRegions makes the first call, so that the handle is set before read_regions can be
  // called.
  if (module) {
    type = PyErr_NewExceptionWithDoc(
        "tkv.RegionFileWarning",
        "Regions a file holds that tkv.read_regions skipped, being of a kind this module "
        "does not measure (text, vector, ruler, compass, the panda family, segment, "
        "composite, DS9's box and ellipse annuli).",
        PyExc_UserWarning, nullptr);
    if (!type) throw py::error_already_set();
    module->add_object("RegionFileWarning", type);
  }
  return type;
}

py::list ReadRegions(PathParameter path) {
  const std::string fileName = FileSystemPath(path);
  // The lambda touches only C++ data, as it runs without the GIL. The whole file is read before
  // the first region object is made, so a read that throws gives the caller no partial list.
  RegionFileContents contents = WithoutGilStoppable([&] { return ReadRegionFile(fileName); });
  py::list list;
  for (const Region& region : contents.Regions) list.append(ToPython(region));
  const py::str shownName = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(fileName.data(), fileName.size()));
  if (!shownName) throw py::error_already_set();
  // One warning per entry, after the list is complete. When a filter turns a warning into an
  // error, the call raises and the list is dropped.
  for (const RegionFileWarning& warning : contents.Warnings) {
    const std::string message = std::string(shownName) + ": " + warning.Message();
    // Attributed to the caller's line; an error when warnings are errors.
    if (PyErr_WarnEx(RegionFileWarningType().ptr(), message.c_str(), 1) != 0)
      throw py::error_already_set();
  }
  return list;
}

void WriteRegions(PathParameter path, py::handle regions) {
  const std::string fileName = FileSystemPath(path);
  // The regions are copied while the GIL is still held, so another thread that renames one cannot
  // disturb the writing. A wrong item raises TypeError here, before WriteRegionFile is called.
  const std::vector<Region> values = RegionsOf(regions, "regions");
  WithoutGil([&] { WriteRegionFile(fileName, values); });
}

py::array_t<bool> RegionMask(py::handle region) {
  // Only the geometry is taken: the background and exclude flags have no effect, and an exclusion
  // region gives the mask of its own pixels.
  const Shape shape = RegionOf(region, "region").Geometry;  // a copy: the GIL is let go
  const PixelSpans spans = WithoutGilInterruptible([&] { return ShapeSpans(shape); });
  py::array_t<bool> mask({PlaneHeight, PlaneWidth});
  bool* cells = mask.mutable_data();
  // A new numpy array is not cleared, and MarkSpans is given only the pixels inside, so the rest
  // must be set to false first.
  std::fill(cells, cells + PlaneSize, false);
  MarkSpans(spans, cells, true);
  return mask;
}

// "tkv.Box, tkv.Circle, ... or tkv.Point": every region class, as the table
// orders them.
std::string RegionClasses() {
  std::vector<std::string_view> names;
  for (const ShapeSyntax& syntax : ShapeSyntaxes())
    if (std::find(names.begin(), names.end(), syntax.ClassName) == names.end())
      names.push_back(syntax.ClassName);
  std::string text;
  // Three names would give 'tkv.Box, tkv.Circle or tkv.Point': nothing before the first, ' or '
  // before the last, a comma before those between.
  for (std::size_t i = 0; i < names.size(); ++i)
    text += std::string(i == 0                  ? ""
                        : i + 1 == names.size() ? " or "
                                                : ", ") +
            "tkv." + std::string(names[i]);
  return text;
}

}  // namespace

const Region& RegionOf(py::handle region, const char* argument) {
  if (!py::isinstance<PyRegion>(region))
    throw py::type_error(std::string(argument) + ": expected a " + RegionClasses() + ", got " +
                         std::string(py::str(py::type::handle_of(region).attr("__name__"))));
  // The reference points into the Python object. A caller that lets the GIL go or runs Python code
  // should copy what it needs first, as RegionMask does.
  return Self(region);
}

std::vector<Region> RegionsOf(py::handle regions, const char* argument) {
  // A single region counts as a list of one; regions are not iterable, so without this line it
  // would be refused by the next test.
  if (py::isinstance<PyRegion>(regions)) return {RegionOf(regions, argument)};
  if (!py::isinstance<py::iterable>(regions) || py::isinstance<py::str>(regions))
    throw py::type_error(std::string(argument) + ": expected a region or a sequence of regions");
  std::vector<Region> values;
  // Each region is copied, so the result does not depend on the Python objects. An empty iterable
  // gives an empty vector, and one wrong item fails the whole call.
  for (py::handle item : regions) values.push_back(RegionOf(item, argument));
  return values;
}

// Order matters: the error and warning types exist before the functions that raise them, and
// Region is registered before the classes that name it as their base, which pybind11 requires.
// Region itself gets no constructor, so Python code can only create the concrete kinds.
void DefineRegions(py::module_& module) {
  RegisterRegionFileError(module);
  RegionFileWarningType(&module);

  py::class_<PyRegion>(module, "Region",
                       R"(A region in image coordinates (DS9's, y = 1 the bottom row): pixel [x, y]
is centred at (x, y).

The base of tkv.Box, tkv.Circle, tkv.Ellipse, tkv.Annulus, tkv.Polygon,
tkv.Line and tkv.Point. Which pixels a region holds is the rule of
tkv.region_mask. Regions are equal when their kind, numbers, name and flags
are; they are pickled and copied as values, and are not hashable (their name
and flags can change).)")
      .def_property_readonly(
          "shape", [](py::handle self) { return std::string(ShapeName(Self(self).Kind())); },
          "'box', 'circle', 'ellipse', 'annulus', 'polygon', 'line' or 'point'.")
      .def_property(
          "name", [](py::handle self) { return Self(self).Name; },
          [](py::handle self, NameParameter name) {
            Region& region = Self(self);
            // NameArgument runs before the assignment, so a refused name leaves the old one in
            // place. The other two setters work the same way.
            region.Name = NameArgument(name, "name");
          },
          "The region's name, a str ('' for none), written as text={...} in region files.")
      .def_property(
          "background", [](py::handle self) { return Self(self).Background; },
          [](py::handle self, FlagParameter background) {
            Region& region = Self(self);
            region.Background = FlagArgument(background, "background");
          },
          "Whether the region is background that tkv.measure takes off the others.")
      .def_property(
          "exclude", [](py::handle self) { return Self(self).Exclude; },
          [](py::handle self, FlagParameter exclude) {
            Region& region = Self(self);
            region.Exclude = FlagArgument(exclude, "exclude");
          },
          "Whether the region is an exclusion region (DS9's '-circle(...)'): its pixels are "
          "taken out of every other region, and it has no measurement of its own.")
      .def(
          "__eq__",
          [](py::handle self, py::handle other) -> py::object {
            const Region& region = Self(self);
            // NotImplemented lets Python try the other operand and then fall back to identity, so
            // comparing a region with 5 gives False and no error.
            if (!py::isinstance<PyRegion>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(region == Self(other));
          },
          "other"_a)
      .def("__repr__", [](py::handle self) { return Repr(Self(self)); })
      .def(
          "__reduce__",
          [](py::handle self) {
            // Rebuilt through the class's constructor, which checks every
            // field: a pickle may come from anywhere.
            const Region& region = Self(self);
            // Pickle calls the first item with the second as positional arguments only, and the
            // flags are keyword-only; partial binds them. tkv.Circle(100, 20, 8, name='spot')
            // becomes partial(tkv.Circle, name='spot', background=False, exclude=False) with
            // (100.0, 20.0, 8.0). Using the class of self keeps a Python subclass.
            const py::object partial = py::module_::import("functools").attr("partial");
            return py::make_tuple(partial(py::type::handle_of(self), **Keywords(region)),
                                  Arguments(region));
          },
          "Pickles and copies the region as a value.");
  // Equal regions need not hash alike when they can change; none is hashable.
  module.attr("Region").attr("__hash__") = py::none();

  // Appended to the help text of each constructor below. The joined strings are temporaries, which
  // is fine because pybind11 copies the text.
  const char* flagsDoc =
      "name is a str a region file can hold; background marks a background region and "
      "exclude an exclusion region (True or False).";

  py::class_<PyBox, PyRegion> box(module, "Box", "A box: centre, width, height, angle in degrees.");
  box.def(py::init([](RealParameter x, RealParameter y, RealParameter width, RealParameter height,
                      RealParameter angle, NameParameter name, FlagParameter background,
                      FlagParameter exclude) {
            // The numbers come as Python objects and are converted by Number, so that an error can
            // name the one at fault. They are converted from left to right, so the first bad one
            // is reported.
            return Make<PyBox>(BoxShape{{Number(x, "x"), Number(y, "y")},
                                        Number(width, "width"),
                                        Number(height, "height"),
                                        Number(angle, "angle")},
                               MarksOf(name, background, exclude));
          }),
          "x"_a, "y"_a, "width"_a, "height"_a, "angle"_a = 0.0, py::kw_only(), "name"_a = "",
          "background"_a = false, "exclude"_a = false,
          (std::string(R"(A box centred on (x, y), width along its own x axis and height across,
turned by angle degrees counter-clockwise from the x axis (as DS9's box).
ValueError for sizes below 0 or numbers that are not finite or beyond 1e6;
TypeError for what is not a number (True included). )") +
           flagsDoc)
              .c_str());
  // Adds the number properties, which have no setters: the shape stays as checked by Make, while
  // name and flags can change.
  DefineNumbers(box, ShapeKind::Box);

  py::class_<PyCircle, PyRegion> circle(module, "Circle", "A circle: centre and radius.");
  circle.def(py::init([](RealParameter x, RealParameter y, RealParameter radius, NameParameter name,
                         FlagParameter background, FlagParameter exclude) {
               return Make<PyCircle>(
                   CircleShape{{Number(x, "x"), Number(y, "y")}, Number(radius, "radius")},
                   MarksOf(name, background, exclude));
             }),
             "x"_a, "y"_a, "radius"_a, py::kw_only(), "name"_a = "", "background"_a = false,
             "exclude"_a = false,
             (std::string("A circle centred on (x, y). ValueError for a radius below 0 or numbers "
                          "that are not finite or beyond 1e6. ") +
              flagsDoc)
                 .c_str());
  DefineNumbers(circle, ShapeKind::Circle);

  py::class_<PyEllipse, PyRegion> ellipse(module, "Ellipse",
                                          "An ellipse: centre, two radii, angle in degrees.");
  ellipse.def(py::init([](RealParameter x, RealParameter y, RealParameter rx, RealParameter ry,
                          RealParameter angle, NameParameter name, FlagParameter background,
                          FlagParameter exclude) {
                return Make<PyEllipse>(EllipseShape{{Number(x, "x"), Number(y, "y")},
                                                    Number(rx, "rx"),
                                                    Number(ry, "ry"),
                                                    Number(angle, "angle")},
                                       MarksOf(name, background, exclude));
              }),
              "x"_a, "y"_a, "rx"_a, "ry"_a, "angle"_a = 0.0, py::kw_only(), "name"_a = "",
              "background"_a = false, "exclude"_a = false,
              (std::string(
                   R"(An ellipse centred on (x, y), radius rx along its own x axis and ry across,
turned by angle degrees counter-clockwise from the x axis (as DS9's ellipse).
ValueError for a radius not above 0 or numbers that are not finite or beyond
1e6. )") + flagsDoc)
                  .c_str());
  DefineNumbers(ellipse, ShapeKind::Ellipse);

  py::class_<PyAnnulus, PyRegion> annulus(module, "Annulus",
                                          "A ring: centre, inner and outer radius.");
  annulus.def(
      py::init([](RealParameter x, RealParameter y, RealParameter inner, RealParameter outer,
                  NameParameter name, FlagParameter background, FlagParameter exclude) {
        return Make<PyAnnulus>(
            AnnulusShape{
                {Number(x, "x"), Number(y, "y")}, Number(inner, "inner"), Number(outer, "outer")},
            MarksOf(name, background, exclude));
      }),
      "x"_a, "y"_a, "inner"_a, "outer"_a, py::kw_only(), "name"_a = "", "background"_a = false,
      "exclude"_a = false,
      (std::string(R"(The ring about (x, y) between the radii inner and outer, DS9's annulus:
the usual shape of a background around a source. ValueError unless
0 <= inner < outer, or for numbers that are not finite or beyond 1e6. )") +
       flagsDoc)
          .c_str());
  DefineNumbers(annulus, ShapeKind::Annulus);

  py::class_<PyPolygon, PyRegion> polygon(module, "Polygon", "A polygon through its vertices.");
  // No DefineNumbers for this class: a polygon has no fixed count of numbers, so its vertices are
  // offered as one points property.
  polygon
      .def(py::init([](PointsParameter points, NameParameter name, FlagParameter background,
                       FlagParameter exclude) {
             return Make<PyPolygon>(PolygonShape{Points(points)},
                                    MarksOf(name, background, exclude));
           }),
           "points"_a, py::kw_only(), "name"_a = "", "background"_a = false, "exclude"_a = false,
           (std::string(R"(A polygon through points, a sequence of (x, y) pairs (or an N x 2 array).

Which pixels it holds follows the even-odd rule, so an outline that crosses
itself holds the parts it encloses an odd number of times. ValueError for
fewer than 3 points or numbers that are not finite or beyond 1e6. )") +
            flagsDoc)
               .c_str())
      .def_property_readonly(
          "points",
          [](py::handle self) {
            // A new list is built at each access, so changing it leaves the region as it is.
            // std::get cannot fail, because PyPolygon objects are made only from polygon shapes
            // and the geometry has no setter.
            py::list points;
            for (const ImagePoint& v :
                 std::get<PolygonShape>(Self<PyPolygon>(self).Geometry).Vertices)
              points.append(py::make_tuple(v.X, v.Y));
            return points;
          },
          "The vertices, a list of (x, y) tuples.");

  py::class_<PyLine, PyRegion> line(module, "Line", "A line with a width, for profiles.");
  line.def(py::init([](RealParameter x1, RealParameter y1, RealParameter x2, RealParameter y2,
                       RealParameter width, NameParameter name, FlagParameter background,
                       FlagParameter exclude) {
             return Make<PyLine>(LineShape{{Number(x1, "x1"), Number(y1, "y1")},
                                           {Number(x2, "x2"), Number(y2, "y2")},
                                           Number(width, "width")},
                                 MarksOf(name, background, exclude));
           }),
           "x1"_a, "y1"_a, "x2"_a, "y2"_a, "width"_a = 1.0, py::kw_only(), "name"_a = "",
           "background"_a = false, "exclude"_a = false,
           (std::string(R"(A line from (x1, y1) to (x2, y2) with a width across it.

As a region it holds the pixels its profile samples (tkv.profile), so a line
between two pixel centres holds both end pixels. ValueError for a width below
0 or numbers that are not finite or beyond 1e6. )") +
            flagsDoc)
               .c_str());
  DefineNumbers(line, ShapeKind::Line);

  py::class_<PyPoint, PyRegion> point(module, "Point", "A point: the one pixel under it.");
  point.def(py::init([](RealParameter x, RealParameter y, NameParameter name,
                        FlagParameter background, FlagParameter exclude) {
              return Make<PyPoint>(PointShape{{Number(x, "x"), Number(y, "y")}},
                                   MarksOf(name, background, exclude));
            }),
            "x"_a, "y"_a, py::kw_only(), "name"_a = "", "background"_a = false, "exclude"_a = false,
            (std::string("A point at (x, y), DS9's point: it holds the pixel under it. "
                         "ValueError for numbers that are not finite or beyond 1e6. ") +
             flagsDoc)
                .c_str());
  DefineNumbers(point, ShapeKind::Point);

  module.def("read_regions", &ReadRegions, "path"_a,
             R"(Reads a DS9 region file: a list of regions in file order.

The coordinate system image (or physical, DS9's default, the same for the
FITS files tkv.export writes); shapes box, circle, ellipse, annulus (one
tkv.Annulus per pair of consecutive radii), polygon, line, DS9's projection
(a line with a width) and point; a leading "-" (or include=0) for an
exclusion region; properties text={name} and background (or source=0);
global lines set them for the lines after. Regions DS9 has and this module
does not measure (text, vector, ruler, compass, the panda family, segment,
composite, box and ellipse annuli) are skipped with a tkv.RegionFileWarning
naming their lines, and the rest is read. Raises tkv.RegionFileError (a
ValueError with line and filename) for another coordinate system, a bad
line, exclusion regions alone, binary data or more than 8 MB, and
tkv.IoError for a file that cannot be read. Nothing is read from a file with
any bad line.)");

  module.def("write_regions", &WriteRegions, "path"_a, "regions"_a,
             R"(Writes regions as a DS9 region file that tkv.read_regions reads back exactly
and DS9 shows on the same pixels.

A failure leaves an existing file as it was: tkv.IoError when the file cannot
be written, tkv.RegionFileError for exclusion regions alone.)");

  module.def("region_mask", &RegionMask, "region"_a,
             R"(The pixels a region holds: a bool array of shape (480, 640), top row first,
mask[480 - y, x - 1] for pixel [x, y] (y = 1 the bottom row).

A circle, an ellipse and an annulus hold the pixels whose centres lie
strictly inside, as astropy-regions' to_mask(mode='center') on the exported
FITS file (an annulus: inside the outer circle, not inside the inner one).
A box and a polygon hold the centres inside, and a centre exactly on the
boundary only where the boundary is a left or top edge, so regions that share
an edge never both hold a pixel on it. A point holds the pixel under it
(x - 0.5 <= x' < x + 0.5, y - 0.5 < y' <= y + 0.5); a line the pixels its
profile samples. Parts outside the image are left out. The GIL is released
while the pixels are worked out, and Ctrl-C stops a long one with
KeyboardInterrupt.)");
}

}  // namespace tkv::python
