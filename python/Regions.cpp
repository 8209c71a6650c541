#include "python/Regions.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <string>

#include "core/CountPlane.h"
#include "core/DecimalText.h"
#include "core/RegionFile.h"
#include "core/RegionPixels.h"
#include "python/Arguments.h"
#include "python/Interruption.h"
#include "python/StoppableRead.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

using namespace pybind11::literals;

// The Python objects: one C++ holder per kind, all sharing the base.
struct PyRegion {
  Region value;
};
struct PyBox : PyRegion {};
struct PyCircle : PyRegion {};
struct PyPolygon : PyRegion {};
struct PyLine : PyRegion {};

Region Checked(Shape shape, std::string name, bool background) {
  Region region(std::move(shape), std::move(name), background);
  if (const RegionProblem problem = CheckRegion(region); problem != RegionProblem::None)
    throw py::value_error(RegionProblemMessage(problem));
  return region;
}

template <typename Holder>
Holder Make(Shape shape, std::string name, bool background) {
  Holder holder;
  holder.value = Checked(std::move(shape), std::move(name), background);
  return holder;
}

std::string Number(double value) {
  return DecimalToStr(value);
}

std::string Properties(const Region& region) {
  std::string text;
  if (!region.Name.empty()) text += ", name=" + std::string(py::repr(py::str(region.Name)));
  if (region.Background) text += ", background=True";
  return text;
}

std::string Repr(const Region& region) {
  const Shape& shape = region.Geometry;
  std::string text;
  if (const auto* box = std::get_if<BoxShape>(&shape)) {
    text = "tkv.Box(" + Number(box->Centre.X) + ", " + Number(box->Centre.Y) + ", " +
           Number(box->Width) + ", " + Number(box->Height) +
           (box->Angle != 0 ? ", angle=" + Number(box->Angle) : "");
  } else if (const auto* circle = std::get_if<CircleShape>(&shape)) {
    text = "tkv.Circle(" + Number(circle->Centre.X) + ", " + Number(circle->Centre.Y) + ", " +
           Number(circle->Radius);
  } else if (const auto* polygon = std::get_if<PolygonShape>(&shape)) {
    text = "tkv.Polygon([";
    for (std::size_t i = 0; i < polygon->Vertices.size(); ++i)
      text += (i ? ", (" : "(") + Number(polygon->Vertices[i].X) + ", " +
              Number(polygon->Vertices[i].Y) + ")";
    text += "]";
  } else {
    const auto& line = std::get<LineShape>(shape);
    text = "tkv.Line(" + Number(line.Start.X) + ", " + Number(line.Start.Y) + ", " +
           Number(line.End.X) + ", " + Number(line.End.Y) +
           (line.Width != 1 ? ", width=" + Number(line.Width) : "");
  }
  return text + Properties(region) + ")";
}

// The Python object of the right kind for a region.
py::object ToPython(const Region& region) {
  switch (region.Kind()) {
    case ShapeKind::Box:
      return py::cast(PyBox{{region}});
    case ShapeKind::Circle:
      return py::cast(PyCircle{{region}});
    case ShapeKind::Polygon:
      return py::cast(PyPolygon{{region}});
    case ShapeKind::Line:
      return py::cast(PyLine{{region}});
    default:
      break;
  }
  return py::none();
}

template <typename S>
const S& ShapeOf(const PyRegion& region) {
  return std::get<S>(region.value.Geometry);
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
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const RegionFileError& e) {
      const py::object instance = type(e.what());
      instance.attr("line") = e.Line();
      if (e.FileName().empty()) {
        instance.attr("filename") = py::none();
      } else {
        const py::object fileName = py::reinterpret_steal<py::object>(
            PyUnicode_DecodeFSDefaultAndSize(e.FileName().data(), e.FileName().size()));
        if (!fileName) throw py::error_already_set();
        instance.attr("filename") = fileName;
      }
      PyErr_SetObject(type.ptr(), instance.ptr());
    }
  });
}

py::list ReadRegions(py::handle path) {
  const std::string fileName = FileSystemPath(path);
  const std::vector<Region> regions = WithoutGilStoppable([&] { return ReadRegionFile(fileName); });
  py::list list;
  for (const Region& region : regions) list.append(ToPython(region));
  return list;
}

void WriteRegions(py::handle path, py::handle regions) {
  const std::string fileName = FileSystemPath(path);
  const std::vector<Region> values = RegionsOf(regions, "regions");
  WithoutGil([&] { WriteRegionFile(fileName, values); });
}

py::array_t<bool> RegionMask(py::handle region) {
  const Shape shape = RegionOf(region, "region").Geometry;  // a copy: the GIL is let go
  const PixelSpans spans = WithoutGilInterruptible([&] { return ShapeSpans(shape); });
  py::array_t<bool> mask({PlaneHeight, PlaneWidth});
  bool* cells = mask.mutable_data();
  std::fill(cells, cells + PlaneSize, false);
  MarkSpans(spans, cells, true);
  return mask;
}

}  // namespace

const Region& RegionOf(py::handle region, const char* argument) {
  if (!py::isinstance<PyRegion>(region))
    throw py::type_error(std::string(argument) +
                         ": expected a tkv.Box, tkv.Circle, tkv.Polygon or tkv.Line, got " +
                         std::string(py::str(py::type::handle_of(region).attr("__name__"))));
  return region.cast<const PyRegion&>().value;
}

std::vector<Region> RegionsOf(py::handle regions, const char* argument) {
  if (py::isinstance<PyRegion>(regions)) return {RegionOf(regions, argument)};
  if (!py::isinstance<py::iterable>(regions) || py::isinstance<py::str>(regions))
    throw py::type_error(std::string(argument) + ": expected a region or a sequence of regions");
  std::vector<Region> values;
  for (py::handle item : regions) values.push_back(RegionOf(item, argument));
  return values;
}

void DefineRegions(py::module_& module) {
  RegisterRegionFileError(module);

  py::class_<PyRegion>(module, "Region",
                       R"(A region in image coordinates (DS9's, y = 1 the bottom row): pixel [x, y]
is centred at (x, y).

The base of tkv.Box, tkv.Circle, tkv.Polygon and tkv.Line. Which pixels a
region holds is the rule of tkv.region_mask.)")
      .def_property_readonly(
          "shape", [](const PyRegion& r) { return std::string(ShapeName(r.value.Kind())); },
          "'box', 'circle', 'polygon' or 'line'.")
      .def_property(
          "name", [](const PyRegion& r) { return r.value.Name; },
          [](PyRegion& r, std::string name) {
            if (!IsWritableRegionName(name))
              throw py::value_error(RegionProblemMessage(RegionProblem::BadName));
            r.value.Name = std::move(name);
          },
          "The region's name ('' for none), written as text={...} in region files.")
      .def_property(
          "background", [](const PyRegion& r) { return r.value.Background; },
          [](PyRegion& r, bool background) { r.value.Background = background; },
          "Whether the region is background that tkv.measure takes off the others.")
      .def("__eq__",
           [](const PyRegion& a, py::handle b) {
             return py::isinstance<PyRegion>(b) && a.value == b.cast<const PyRegion&>().value;
           })
      .def("__repr__", [](const PyRegion& r) { return Repr(r.value); });
  // Equal regions need not hash alike when they can change; none is hashable.
  module.attr("Region").attr("__hash__") = py::none();

  py::class_<PyBox, PyRegion>(module, "Box", "A box: centre, width, height, angle in degrees.")
      .def(
          py::init([](double x, double y, double width, double height, double angle,
                      std::string name, bool background) {
            return Make<PyBox>(BoxShape{{x, y}, width, height, angle}, std::move(name), background);
          }),
          "x"_a, "y"_a, "width"_a, "height"_a, "angle"_a = 0.0, py::kw_only(), "name"_a = "",
          "background"_a = false,
          R"(A box centred on (x, y), width along its own x axis and height across,
turned by angle degrees from the x axis towards the y axis (as DS9's box).
ValueError for sizes below 0 or numbers that are not finite or beyond 1e6.)")
      .def_property_readonly("x", [](const PyBox& b) { return ShapeOf<BoxShape>(b).Centre.X; })
      .def_property_readonly("y", [](const PyBox& b) { return ShapeOf<BoxShape>(b).Centre.Y; })
      .def_property_readonly("width", [](const PyBox& b) { return ShapeOf<BoxShape>(b).Width; })
      .def_property_readonly("height", [](const PyBox& b) { return ShapeOf<BoxShape>(b).Height; })
      .def_property_readonly("angle", [](const PyBox& b) { return ShapeOf<BoxShape>(b).Angle; });

  py::class_<PyCircle, PyRegion>(module, "Circle", "A circle: centre and radius.")
      .def(py::init([](double x, double y, double radius, std::string name, bool background) {
             return Make<PyCircle>(CircleShape{{x, y}, radius}, std::move(name), background);
           }),
           "x"_a, "y"_a, "radius"_a, py::kw_only(), "name"_a = "", "background"_a = false,
           "A circle centred on (x, y). ValueError for a radius below 0 or numbers that are not "
           "finite or beyond 1e6.")
      .def_property_readonly("x",
                             [](const PyCircle& c) { return ShapeOf<CircleShape>(c).Centre.X; })
      .def_property_readonly("y",
                             [](const PyCircle& c) { return ShapeOf<CircleShape>(c).Centre.Y; })
      .def_property_readonly("radius",
                             [](const PyCircle& c) { return ShapeOf<CircleShape>(c).Radius; });

  py::class_<PyPolygon, PyRegion>(module, "Polygon", "A polygon through its vertices.")
      .def(py::init([](const std::vector<std::array<double, 2>>& points, std::string name,
                       bool background) {
             PolygonShape polygon;
             for (const auto& [x, y] : points) polygon.Vertices.push_back({x, y});
             return Make<PyPolygon>(std::move(polygon), std::move(name), background);
           }),
           "points"_a, py::kw_only(), "name"_a = "", "background"_a = false,
           R"(A polygon through points, a sequence of (x, y) pairs (or an N x 2 array).

Which pixels it holds follows the even-odd rule, so an outline that crosses
itself holds the parts it encloses an odd number of times. ValueError for
fewer than 3 points or numbers that are not finite or beyond 1e6.)")
      .def_property_readonly("points", [](const PyPolygon& p) {
        py::list points;
        for (const ImagePoint& v : ShapeOf<PolygonShape>(p).Vertices)
          points.append(py::make_tuple(v.X, v.Y));
        return points;
      });

  py::class_<PyLine, PyRegion>(module, "Line", "A line with a width, for profiles.")
      .def(py::init([](double x1, double y1, double x2, double y2, double width, std::string name,
                       bool background) {
             return Make<PyLine>(LineShape{{x1, y1}, {x2, y2}, width}, std::move(name), background);
           }),
           "x1"_a, "y1"_a, "x2"_a, "y2"_a, "width"_a = 1.0, py::kw_only(), "name"_a = "",
           "background"_a = false,
           R"(A line from (x1, y1) to (x2, y2) with a width across it.

As a region it holds the pixels its profile samples (tkv.profile), so a line
between two pixel centres holds both end pixels. ValueError for a width below
0 or numbers that are not finite or beyond 1e6.)")
      .def_property_readonly("x1", [](const PyLine& l) { return ShapeOf<LineShape>(l).Start.X; })
      .def_property_readonly("y1", [](const PyLine& l) { return ShapeOf<LineShape>(l).Start.Y; })
      .def_property_readonly("x2", [](const PyLine& l) { return ShapeOf<LineShape>(l).End.X; })
      .def_property_readonly("y2", [](const PyLine& l) { return ShapeOf<LineShape>(l).End.Y; })
      .def_property_readonly("width", [](const PyLine& l) { return ShapeOf<LineShape>(l).Width; });

  module.def("read_regions", &ReadRegions, "path"_a,
             R"(Reads a DS9 region file in image coordinates: a list of regions in file order.

Shapes box(x,y,w,h[,angle]), circle(x,y,r), polygon(x1,y1,...), line(x1,y1,x2,y2)
and DS9's projection(x1,y1,x2,y2,width); the coordinate system image (a line
of its own or a prefix image;); properties text={name} and background;
comments and global lines are ignored. Raises tkv.RegionFileError (a
ValueError with line and filename) for another coordinate system, an unknown
or bad line, binary data or more than 8 MB, and tkv.IoError for a file that
cannot be read. Nothing is read from a file with any bad line.)");

  module.def("write_regions", &WriteRegions, "path"_a, "regions"_a,
             R"(Writes regions as a DS9 region file that tkv.read_regions reads back exactly.

A failure leaves an existing file as it was: tkv.IoError when the file cannot
be written, tkv.RegionFileError for a name that no delimiter can enclose.)");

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
