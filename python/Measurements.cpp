#include "python/Measurements.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/DecimalText.h"
#include "core/Histogram.h"
#include "core/Measurement.h"
#include "core/Profile.h"
#include "python/Arguments.h"
#include "python/PlaneArrays.h"
#include "python/PoissonFunctions.h"
#include "python/Regions.h"
#include "python/WithoutGil.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// One region's measurement with what names the region. Its Poisson
// estimates are worked out at the first look at any of them.
struct PyMeasurement {
  std::int64_t region = 0;
  std::string name;
  std::string shape;
  bool background = false;
  RegionMeasurement value;
  std::optional<PoissonEstimates> estimates;

  const PoissonEstimates& Estimates() {
    if (!estimates) estimates = EstimatesOf(value);
    return *estimates;
  }
};

template <typename T>
py::object OrNone(const std::optional<T>& value) {
  return value ? py::cast(*value) : py::none();
}

py::object Net(const PyMeasurement& m) {
  return m.value.Net ? py::cast(m.value.Net->Net) : py::none();
}

py::object NetError(const PyMeasurement& m) {
  return m.value.Net ? py::cast(m.value.Net->Error) : py::none();
}

py::object Lower(const std::optional<CountInterval>& interval) {
  return interval ? py::cast(interval->Lower) : py::none();
}

py::object Upper(const std::optional<CountInterval>& interval) {
  return interval ? py::cast(interval->Upper) : py::none();
}

// The Poisson fields, by name, in the order of tkvtool measure's columns.
using EstimateField = py::object (*)(const PoissonEstimates&);
const std::pair<const char*, EstimateField> kEstimateFields[] = {
    {"confidence", [](const PoissonEstimates& e) { return py::cast(e.Confidence); }},
    {"photons_lo", [](const PoissonEstimates& e) { return Lower(e.Photons); }},
    {"photons_hi", [](const PoissonEstimates& e) { return Upper(e.Photons); }},
    {"background_expected", [](const PoissonEstimates& e) { return OrNone(e.BackgroundExpected); }},
    {"net_lo", [](const PoissonEstimates& e) { return Lower(e.Net); }},
    {"net_hi", [](const PoissonEstimates& e) { return Upper(e.Net); }},
    {"upper_limit", [](const PoissonEstimates& e) { return OrNone(e.UpperLimit); }},
    {"significance", [](const PoissonEstimates& e) { return OrNone(e.Significance); }},
    {"li_ma", [](const PoissonEstimates& e) { return OrNone(e.LiMa); }},
};

const char* const kEstimateHelp[] = {
    "The confidence level of the intervals (tkv.measure's confidence).",
    "Garwood's central interval for the expected count: its lower end; None without pixels.",
    "Garwood's central interval for the expected count: its upper end; None without pixels.",
    "b = N_bg * A / A_bg, the background expected in the region; None without a background.",
    "The Kraft-Burrows-Nousek interval for the source counts given b: its lower end.",
    "The Kraft-Burrows-Nousek interval for the source counts given b: its upper end.",
    "net_hi when the KBN interval starts at 0 (an upper limit); None otherwise.",
    "norm.isf(p), p = P(X >= photons) for X Poisson of mean b; 0 when p >= 0.5.",
    "Li & Ma (1983) eq. 17 against the background, signed as the excess; None without a "
    "background or below 10 counts on either side.",
};

py::dict AsDict(PyMeasurement& m) {
  const Measurement& v = m.value.Values;
  py::dict d;
  d["region"] = m.region;
  d["name"] = m.name;
  d["shape"] = m.shape;
  d["background"] = m.background;
  d["pixels"] = v.Pixels;
  d["photons"] = v.Photons;
  d["photons_error"] = v.PhotonsError;
  d["nonzero"] = v.NonZero;
  d["mean"] = OrNone(v.Mean);
  d["max"] = OrNone(v.Max);
  d["centroid_x"] = OrNone(v.CentroidX);
  d["centroid_y"] = OrNone(v.CentroidY);
  d["net"] = Net(m);
  d["net_error"] = NetError(m);
  for (const auto& [name, field] : kEstimateFields) d[name] = field(m.Estimates());
  return d;
}

py::list Measure(py::handle counts, py::handle regions, py::handle confidence) {
  std::vector<Region> values = RegionsOf(regions, "regions");
  const InputPlane plane(counts, "counts");
  const double level = ConfidenceArgument(confidence);
  std::optional<RegionSet> set;
  const std::vector<RegionMeasurement> results = WithoutGil([&] {
    set.emplace(std::move(values));
    return set->Measure(*plane, level);
  });
  py::list list;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Region& region = set->Regions()[i];
    list.append(PyMeasurement{static_cast<std::int64_t>(i + 1), region.Name,
                              std::string(ShapeName(region.Kind())), region.Background, results[i],
                              std::nullopt});
  }
  return list;
}

py::array_t<std::int64_t> Histogram(py::handle counts) {
  const InputPlane plane(counts, "counts");
  const std::vector<std::int64_t> histogram = WithoutGil([&] { return CountHistogram(*plane); });
  py::array_t<std::int64_t> array(static_cast<py::ssize_t>(histogram.size()));
  std::copy(histogram.begin(), histogram.end(), array.mutable_data());
  return array;
}

// A profile as parallel arrays, one element per step.
struct PyProfile {
  py::array_t<std::int64_t> distance, pixels, photons;
  py::array_t<double> x, y, mean;
};

PyProfile Profile(py::handle counts, py::handle line, std::optional<double> width) {
  const Region& region = RegionOf(line, "line");
  if (region.Kind() != ShapeKind::Line)
    throw py::type_error("line: expected a tkv.Line, got a " +
                         std::string(ShapeName(region.Kind())));
  LineShape shape = std::get<LineShape>(region.Geometry);
  if (width) {
    shape.Width = *width;
    if (const RegionProblem problem = CheckRegion(Region(shape)); problem != RegionProblem::None)
      throw py::value_error("width: " + RegionProblemMessage(problem));
  }
  const InputPlane plane(counts, "counts");
  const std::vector<ProfileStep> steps = WithoutGil([&] { return LineProfile(*plane, shape); });
  const auto n = static_cast<py::ssize_t>(steps.size());
  PyProfile profile{py::array_t<std::int64_t>(n), py::array_t<std::int64_t>(n),
                    py::array_t<std::int64_t>(n), py::array_t<double>(n),
                    py::array_t<double>(n),       py::array_t<double>(n)};
  for (py::ssize_t i = 0; i < n; ++i) {
    const ProfileStep& step = steps[static_cast<std::size_t>(i)];
    profile.distance.mutable_data()[i] = step.Distance;
    profile.x.mutable_data()[i] = step.Centre.X;
    profile.y.mutable_data()[i] = step.Centre.Y;
    profile.pixels.mutable_data()[i] = step.Pixels;
    profile.photons.mutable_data()[i] = step.Photons;
    profile.mean.mutable_data()[i] = step.Mean.value_or(std::numeric_limits<double>::quiet_NaN());
  }
  return profile;
}

std::string Text(const std::optional<double>& value) {
  return value ? DecimalToStr(*value) : "None";
}

}  // namespace

void DefineMeasurements(py::module_& module) {
  py::class_<PyMeasurement> measurement(module, "Measurement",
                                        "One region measured on one image by tkv.measure.");
  measurement
      .def_readonly("region", &PyMeasurement::region, "The region's number, from 1 in order.")
      .def_readonly("name", &PyMeasurement::name, "The region's name ('' for none).")
      .def_readonly("shape", &PyMeasurement::shape, "'box', 'circle', 'polygon' or 'line'.")
      .def_readonly("background", &PyMeasurement::background, "Whether the region is background.")
      .def_property_readonly(
          "pixels", [](const PyMeasurement& m) { return m.value.Values.Pixels; },
          "Pixels inside the region (within the image).")
      .def_property_readonly(
          "photons", [](const PyMeasurement& m) { return m.value.Values.Photons; },
          "The sum of their counts.")
      .def_property_readonly(
          "photons_error", [](const PyMeasurement& m) { return m.value.Values.PhotonsError; },
          "The Poisson uncertainty of photons, sqrt(photons).")
      .def_property_readonly(
          "nonzero", [](const PyMeasurement& m) { return m.value.Values.NonZero; },
          "Pixels holding at least one photon.")
      .def_property_readonly(
          "mean", [](const PyMeasurement& m) { return OrNone(m.value.Values.Mean); },
          "photons / pixels; None without pixels.")
      .def_property_readonly(
          "max", [](const PyMeasurement& m) { return OrNone(m.value.Values.Max); },
          "The largest count; None without pixels.")
      .def_property_readonly(
          "centroid_x", [](const PyMeasurement& m) { return OrNone(m.value.Values.CentroidX); },
          "sum(x * count) / photons; None without photons.")
      .def_property_readonly(
          "centroid_y", [](const PyMeasurement& m) { return OrNone(m.value.Values.CentroidY); },
          "sum(y * count) / photons; None without photons.")
      .def_property_readonly("net", &Net,
                             "photons - N_bg * A / A_bg against the background regions (A the "
                             "pixel counts); None for a background region or without one.")
      .def_property_readonly("net_error", &NetError,
                             "sqrt(photons + N_bg * (A / A_bg)**2); None when net is.");
  for (std::size_t i = 0; i < std::size(kEstimateFields); ++i) {
    const EstimateField field = kEstimateFields[i].second;
    measurement.def_property_readonly(
        kEstimateFields[i].first, [field](PyMeasurement& m) { return field(m.Estimates()); },
        kEstimateHelp[i]);
  }
  measurement
      .def("as_dict", &AsDict, "The fields as a dict, in the order of tkvtool measure's columns.")
      .def("__repr__", [](const PyMeasurement& m) {
        const Measurement& v = m.value.Values;
        return "<tkv.Measurement region=" + std::to_string(m.region) + " " + m.shape +
               " pixels=" + std::to_string(v.Pixels) + " photons=" + std::to_string(v.Photons) +
               " mean=" + Text(v.Mean) + ">";
      });

  module.def(
      "measure",
      [](const CountsParameter& counts, py::handle regions, const RealParameter& confidence) {
        return Measure(counts, regions, confidence);
      },
      "counts"_a, "regions"_a, "confidence"_a = DefaultConfidence,
      R"(Measures regions on a uint16 (480, 640) array: one tkv.Measurement per region.

regions is a sequence of tkv.Box, tkv.Circle, tkv.Polygon and tkv.Line (or a
single one). The regions marked background together make the background (a
pixel held by several counts once); every other region then gets its net
signal. Intervals and significances are those of tkv.poisson_interval,
tkv.kbn_interval, tkv.poisson_significance and tkv.li_ma_significance at
`confidence` (a number above 0 and below 1; tkv.CONFIDENCE_LEVELS are those
the window offers), worked out when first asked for. The numbers are those of
`tkvtool measure --confidence` to the last digit. ValueError for another dtype
or shape or a bad confidence, TypeError for what is not a region.)");

  module.def("histogram", &Histogram, "counts"_a,
             R"(The pixels per count of a uint16 (480, 640) array: an int64 array whose
element c is the number of pixels holding c photons, from 0 to the largest
count (so its length is the largest count plus 1).)");

  py::class_<PyProfile>(module, "Profile",
                        "A line profile by tkv.profile: parallel arrays, one element per step.")
      .def_readonly("distance", &PyProfile::distance,
                    "int64: the step's distance from the line's start in whole pixels.")
      .def_readonly("x", &PyProfile::x, "float64: x of the point of the line the step is on.")
      .def_readonly("y", &PyProfile::y, "float64: y of that point.")
      .def_readonly("pixels", &PyProfile::pixels, "int64: pixels within the step.")
      .def_readonly("photons", &PyProfile::photons, "int64: their counts summed.")
      .def_readonly("mean", &PyProfile::mean, "float64: photons / pixels, NaN without pixels.")
      .def("__len__", [](const PyProfile& p) { return p.distance.size(); })
      .def("__repr__", [](const PyProfile& p) {
        return "<tkv.Profile steps=" + std::to_string(p.distance.size()) + ">";
      });

  module.def("profile", &Profile, "counts"_a, "line"_a, "width"_a = py::none(),
             R"(The profile of a uint16 (480, 640) array along a tkv.Line: a tkv.Profile.

Step k lies k pixels from the line's start (k = 0 .. floor(length)) and holds
the pixels of the box one pixel long along the line and `width` across it
(the line's own width when width is None), by the pixel rule of
tkv.region_mask; neighbouring steps share no pixel. Steps wholly outside the
image are left out. The numbers are those of `tkvtool profile`.)");
}

}  // namespace tkv::python
