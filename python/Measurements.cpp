/*
 * Measures regions, histograms and line profiles on a count plane and hands the results to Python.
 * Arguments become C++ values first, core then does the pixel work with the GIL released, and the
 * results are copied into arrays or records. Methods of the two record classes reach their C++
 * value through Self, which refuses an object that holds none. One state tuple per class serves
 * pickling and equality, so a new field needs the same place in its writer and its reader. Poisson
 * estimates stay out of it, being derived from the other fields.
 */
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
#include "core/ShapeTable.h"
#include "python/Arguments.h"
#include "python/Initialised.h"
#include "python/Interruption.h"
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
  // Self passes this to Initialised, which names it as the expected class when it refuses an
  // object.
  static constexpr const char* Name = "tkv.Measurement";
  // Counts from 1, while value.Index counts from 0 for the same region.
  std::int64_t region = 0;
  std::string name;
  std::string shape;
  bool background = false;
  // Holds the inputs of the estimates as well, so EstimatesOf needs nothing but this member.
  RegionMeasurement value;
  // Empty until Estimates() is first called; it is neither pickled nor compared.
  std::optional<PoissonEstimates> estimates;

  // Fills the cache on the first call and returns a reference into it afterwards. It is not const
  // for that reason, which is why the callers that show Poisson fields take a PyMeasurement& that
  // can be changed. The reference lasts as long as the measurement does.
  const PoissonEstimates& Estimates() {
    if (!estimates) estimates = EstimatesOf(value);
    return *estimates;
  }
};

// Maps an absent value to None, so that Python can tell "not defined" from a measured 0.
template <typename T>
py::object OrNone(const std::optional<T>& value) {
  return value ? py::cast(*value) : py::none();
}

// Net and its error share one optional in the measurement, so this and NetError give None together
// or a number together.
py::object Net(const PyMeasurement& m) {
  return m.value.Net ? py::cast(m.value.Net->Net) : py::none();
}

py::object NetError(const PyMeasurement& m) {
  return m.value.Net ? py::cast(m.value.Net->Error) : py::none();
}

// With Upper, splits one optional interval into two Python fields; both are None when there is no
// interval.
py::object Lower(const std::optional<CountInterval>& interval) {
  return interval ? py::cast(interval->Lower) : py::none();
}

py::object Upper(const std::optional<CountInterval>& interval) {
  return interval ? py::cast(interval->Upper) : py::none();
}

// The Poisson fields, by name, in the order of tkvtool measure's columns.
using EstimateField = py::object (*)(const PoissonEstimates&);
// One table drives both the properties of tkv.Measurement and the tail of as_dict, so a field
// added here appears in both. The captureless lambdas convert to plain function pointers. The
// order matters twice: as_dict adds the keys in it, and kEstimateHelp is matched to it by
// position.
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

// The docstrings of kEstimateFields by index: entry i describes field i, so both arrays must have
// the same length and order.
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

// Python dicts keep insertion order, so the order of these assignments is the order a caller sees.
// The keys are the property names. Asking for the dict works out the Poisson estimates if no one
// has looked at them yet.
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

// Regions, counts and confidence are converted in this order while the GIL is held, so with
// several bad arguments the regions are the first to be refused. The work that follows uses only
// the C++ values made from them. If Ctrl-C stops it, the exception leaves the function before a
// list is made, so there are no partial results.
py::list Measure(py::handle counts, py::handle regions, py::handle confidence) {
  std::vector<Region> values = RegionsOf(regions, "regions");
  const InputPlane plane(counts, "counts");
  const double level = ConfidenceArgument(confidence);
  // Declared out here because the names and kinds are read from the set after the work ends;
  // optional lets it be built inside the lambda, so that building it does not hold the GIL either.
  std::optional<RegionSet> set;
  const std::vector<RegionMeasurement> results = WithoutGilInterruptible([&] {
    set.emplace(std::move(values));
    return set->Measure(*plane, level);
  });
  py::list list;
  for (const RegionMeasurement& result : results) {
    // The result carries only an index, and name, shape and background flag come from the region
    // at that place in the set.
    const Region& region = set->Regions()[result.Index];
    // Index 0 becomes region 1; MeasurementFromState takes the 1 off again. The trailing nullopt
    // leaves the Poisson estimates to be worked out on demand.
    list.append(PyMeasurement{static_cast<std::int64_t>(result.Index + 1), region.Name,
                              std::string(ShapeName(region.Kind())), region.Background, result,
                              std::nullopt});
  }
  return list;
}

// Uses plain WithoutGil, so unlike Measure and Profile this call does not look for Ctrl-C while it
// works. The counts are gathered in a C++ vector first, because the NumPy array may only be made
// with the GIL held.
py::array_t<std::int64_t> Histogram(py::handle counts) {
  const InputPlane plane(counts, "counts");
  const std::vector<std::int64_t> histogram = WithoutGil([&] { return CountHistogram(*plane); });
  py::array_t<std::int64_t> array(static_cast<py::ssize_t>(histogram.size()));
  std::copy(histogram.begin(), histogram.end(), array.mutable_data());
  return array;
}

// A profile as parallel arrays, one element per step.
struct PyProfile {
  static constexpr const char* Name = "tkv.Profile";
  // The two integer arrays come before the four real ones, and Profile's brace initialisation
  // relies on this order. ProfileState uses another order, so the two must not be mixed up.
  py::array_t<std::int64_t> pixels, photons;
  py::array_t<double> distance, x, y, mean;
};

// Each method takes its object through Initialised (python/Initialised.h):
// an object made without tkv.measure, tkv.profile or unpickling is refused.
template <class T>
T& Self(py::handle self) {
  // The reference points into the Python object, so it is good only while that object lives.
  return Initialised<T>(self, T::Name);
}

// The fields of a measurement as they are pickled, in order.
py::tuple MeasurementState(const PyMeasurement& m) {
  const Measurement& v = m.value.Values;
  const auto optional = [](const auto& value) { return value ? py::cast(*value) : py::none(); };
  // The background's photons and pixels are stored because the Poisson estimates are left out of
  // the state and have to be worked out again after unpickling.
  const auto& background = m.value.Background;
  // MeasurementFromState reads these 17 values by position, and __eq__ compares them. Adding,
  // dropping or moving one means changing the reader, its size check and its indices too, and
  // pickles written before then no longer fit.
  return py::make_tuple(m.region, m.name, m.shape, m.background, v.Pixels, v.Photons,
                        v.PhotonsError, v.NonZero, optional(v.Mean), optional(v.Max),
                        optional(v.CentroidX), optional(v.CentroidY),
                        m.value.Net ? py::cast(m.value.Net->Net) : py::none(),
                        m.value.Net ? py::cast(m.value.Net->Error) : py::none(),
                        background ? py::cast(background->Photons) : py::none(),
                        background ? py::cast(background->Pixels) : py::none(), m.value.Confidence);
}

// None passes through as an empty optional; anything else has to satisfy RealArgument, whose error
// names the argument.
std::optional<double> OptionalReal(py::handle value, const char* argument) {
  if (value.is_none()) return std::nullopt;
  return RealArgument(value, argument);
}

// The lower limit is fixed at 0, as a count cannot be negative; most is the largest value
// accepted.
std::optional<std::int64_t> OptionalCount(py::handle value, const char* argument,
                                          std::int64_t most) {
  if (value.is_none()) return std::nullopt;
  return IntegerArgument(value, argument, 0, most);
}

// A measurement from pickled fields, each checked: a pickle may come from
// anywhere. The Poisson estimates are worked out again from them.
PyMeasurement MeasurementFromState(const py::tuple& state) {
  // The most a full image can hold, every pixel at 65535. For 640 x 480 pixels that is
  // 20,132,352,000, beyond 32 bits, hence the 64-bit factor.
  constexpr std::int64_t MostPhotons = std::int64_t{65535} * PlaneSize;
  // The size is checked first, because the fields below are read by fixed index.
  if (state.size() != 17) throw py::value_error("a tkv.Measurement state has 17 fields");
  PyMeasurement m;
  // The lower limit of 1 keeps the subtraction on the next line from going below 0.
  m.region = IntegerArgument(state[0], "region", 1, std::numeric_limits<std::int64_t>::max());
  m.value.Index = static_cast<std::size_t>(m.region - 1);  // the region's place in its set
  m.name = NameArgument(state[1], "name");
  std::vector<std::string_view> words;
  // The accepted words are built from core's shape table, so a shape added there is accepted here
  // too. WordArgument gives the position of the matching word, which then picks the shape's name
  // from the same list.
  for (const ShapeSyntax& syntax : ShapeSyntaxes()) words.push_back(ShapeName(syntax.Kind));
  m.shape = std::string(words[WordArgument(state[2], "shape", words)]);
  m.background = FlagArgument(state[3], "background");
  Measurement& v = m.value.Values;
  v.Pixels = IntegerArgument(state[4], "pixels", 0, PlaneSize);
  v.Photons = IntegerArgument(state[5], "photons", 0, MostPhotons);
  v.PhotonsError = RealArgument(state[6], "photons_error");
  // Uses the pixel count just read as the limit, so pixels must be read before it: with 12 pixels,
  // a nonzero of 13 is refused.
  v.NonZero = IntegerArgument(state[7], "nonzero", 0, v.Pixels);
  v.Mean = OptionalReal(state[8], "mean");
  // The limit of 65535 is what makes the narrowing to 16 bits lossless.
  if (const auto largest = OptionalCount(state[9], "max", 65535))
    v.Max = static_cast<std::uint16_t>(*largest);
  v.CentroidX = OptionalReal(state[10], "centroid_x");
  v.CentroidY = OptionalReal(state[11], "centroid_y");
  const std::optional<double> net = OptionalReal(state[12], "net");
  const std::optional<double> netError = OptionalReal(state[13], "net_error");
  // The two are stored in one NetSignal, so one without the other could not be represented; the
  // check also means netError can be dereferenced whenever net is set.
  if (net.has_value() != netError.has_value())
    throw py::value_error("net and net_error: both or neither");
  if (net) m.value.Net = NetSignal{*net, *netError};
  const auto backgroundPhotons = OptionalCount(state[14], "background photons", MostPhotons);
  const auto backgroundPixels = OptionalCount(state[15], "background pixels", PlaneSize);
  // The same pairing for PixelCounts, whose two values are present or absent together.
  if (backgroundPhotons.has_value() != backgroundPixels.has_value())
    throw py::value_error("background photons and pixels: both or neither");
  if (backgroundPhotons) m.value.Background = PixelCounts{*backgroundPhotons, *backgroundPixels};
  // The same check as for tkv.measure's argument, so a pickle cannot bring in a level that measure
  // would refuse.
  m.value.Confidence = ConfidenceArgument(state[16]);
  return m;
}

// A copy of a 1-D array of the profile's dtype and length (any, for -1).
template <class T>
py::array_t<T> ProfileArray(py::handle value, const char* argument, py::ssize_t length) {
  // The tests run from left to right: only something known to be an array is asked for its
  // dimensions, and only a 1-D one for its length. The dtype has to match already; an array of
  // another type is refused rather than converted.
  if (!py::isinstance<py::array_t<T>>(value) ||
      py::reinterpret_borrow<py::array>(value).ndim() != 1 ||
      (length >= 0 && py::reinterpret_borrow<py::array>(value).shape(0) != length))
    throw py::value_error(std::string(argument) + ": expected a 1-D " +
                          std::string(py::str(py::dtype::of<T>())) +
                          " array as long as the others");
  // A buffer without a base is copied: the profile's arrays are its own.
  return py::array_t<T>(py::reinterpret_borrow<py::array_t<T>>(value).request());
}

// ProfileFromState reads this order, and SameArrays compares two such tuples place by place.
py::tuple ProfileState(const PyProfile& p) {
  return py::make_tuple(p.distance, p.x, p.y, p.pixels, p.photons, p.mean);
}

PyProfile ProfileFromState(const py::tuple& state) {
  if (state.size() != 6) throw py::value_error("a tkv.Profile state has 6 arrays");
  PyProfile p;
  // The distance array may have any length, 0 included, and sets the length the other five must
  // have. A profile that unpickles therefore has truly parallel arrays.
  p.distance = ProfileArray<double>(state[0], "distance", -1);
  const py::ssize_t n = p.distance.size();
  p.x = ProfileArray<double>(state[1], "x", n);
  p.y = ProfileArray<double>(state[2], "y", n);
  p.pixels = ProfileArray<std::int64_t>(state[3], "pixels", n);
  p.photons = ProfileArray<std::int64_t>(state[4], "photons", n);
  p.mean = ProfileArray<double>(state[5], "mean", n);
  return p;
}

// Pickles a record at every protocol as its class's __new__ and its state,
// which __setstate__ checks and makes the object of.
template <class T, py::tuple (*State)(const T&)>
py::tuple ReducedRecord(py::handle self) {
  // Going through Self means that pickling an object without a C++ value raises a TypeError
  // instead of reading memory that was never constructed.
  const py::tuple state = State(Self<T>(self));
  // Unpickling calls copyreg.__newobj__ with the class, which makes an empty object, and then
  // __setstate__ with the state, which fills it. The class is taken from the object itself, so an
  // instance of a Python subclass comes back as that subclass.
  return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                        py::make_tuple(py::type::handle_of(self)), state);
}

bool SameArrays(const py::tuple& a, const py::tuple& b) {
  const auto equal = py::module_::import("numpy").attr("array_equal");
  // Stops at the first pair that differs. array_equal gives False for arrays of different shapes,
  // so profiles of different lengths are simply unequal and raise nothing.
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A mean without pixels is NaN, and equal to another such.
    const bool floats = std::string(py::str(a[i].attr("dtype").attr("kind"))) == "f";
    // equal_nan is asked for only on floating-point arrays, as integers have no NaN.
    if (!equal(a[i], b[i], "equal_nan"_a = floats).cast<bool>()) return false;
  }
  return true;
}

// Checks the line and the width before the counts, samples with the GIL released, then spreads the
// steps over six arrays. A width of None keeps the line's own width.
PyProfile Profile(py::handle counts, py::handle line, std::optional<double> width) {
  const Region& region = RegionOf(line, "line");
  if (region.Kind() != ShapeKind::Line)
    throw py::type_error("line: expected a tkv.Line, got a " +
                         std::string(ShapeName(region.Kind())));
  // A copy, so that the width set below changes this call only and not the caller's tkv.Line. The
  // kind is checked above because std::get throws on a variant that holds another shape.
  LineShape shape = std::get<LineShape>(region.Geometry);
  if (width) {
    // The new width is tested as part of a whole region, so it has to meet the same rules as the
    // width of a line made directly.
    shape.Width = *width;
    if (const RegionProblem problem = CheckRegion(Region(shape)); problem != RegionProblem::None)
      throw py::value_error("width: " + RegionProblemMessage(problem));
  }
  const InputPlane plane(counts, "counts");
  const std::vector<ProfileStep> steps =
      WithoutGilInterruptible([&] { return LineProfile(*plane, shape); });
  const auto n = static_cast<py::ssize_t>(steps.size());
  // Braces fill the members in declaration order: pixels, photons, distance, x, y, mean. The
  // arrays start uninitialised, and the loop below writes every element of each.
  PyProfile profile{py::array_t<std::int64_t>(n), py::array_t<std::int64_t>(n),
                    py::array_t<double>(n),       py::array_t<double>(n),
                    py::array_t<double>(n),       py::array_t<double>(n)};
  for (py::ssize_t i = 0; i < n; ++i) {
    const ProfileStep& step = steps[static_cast<std::size_t>(i)];
    profile.distance.mutable_data()[i] = step.Distance;
    profile.x.mutable_data()[i] = step.Centre.X;
    profile.y.mutable_data()[i] = step.Centre.Y;
    profile.pixels.mutable_data()[i] = step.Pixels;
    profile.photons.mutable_data()[i] = step.Photons;
    // A float64 array has no place for None, so a missing mean becomes NaN here, unlike in
    // tkv.Measurement.
    profile.mean.mutable_data()[i] = step.Mean.value_or(std::numeric_limits<double>::quiet_NaN());
  }
  return profile;
}

// For the repr: a missing value reads None, as the property itself would show.
std::string Text(const std::optional<double>& value) {
  return value ? DecimalToStr(*value) : "None";
}

}  // namespace

// Neither class is given a constructor, so calling tkv.Measurement() or tkv.Profile() raises a
// TypeError. Their objects come from measure, profile or __setstate__.
void DefineMeasurements(py::module_& module) {
  py::class_<PyMeasurement> measurement(module, "Measurement",
                                        "One region measured on one image by tkv.measure.");
  using M = PyMeasurement;
  // The properties are read-only, so no assignment through them can leave the cached estimates out
  // of step with the values they came from.
  measurement
      .def_property_readonly(
          "region", [](py::handle self) { return Self<M>(self).region; },
          "The region's number, from 1 in order.")
      .def_property_readonly(
          "name", [](py::handle self) { return Self<M>(self).name; },
          "The region's name ('' for none).")
      .def_property_readonly(
          "shape", [](py::handle self) { return Self<M>(self).shape; },
          "'box', 'circle', 'ellipse', 'annulus', 'polygon', 'line' or 'point'.")
      .def_property_readonly(
          "background", [](py::handle self) { return Self<M>(self).background; },
          "Whether the region is background.")
      .def_property_readonly(
          "pixels", [](py::handle self) { return Self<M>(self).value.Values.Pixels; },
          "Pixels inside the region (within the image).")
      .def_property_readonly(
          "photons", [](py::handle self) { return Self<M>(self).value.Values.Photons; },
          "The sum of their counts.")
      .def_property_readonly(
          "photons_error", [](py::handle self) { return Self<M>(self).value.Values.PhotonsError; },
          "The Poisson uncertainty of photons, sqrt(photons).")
      .def_property_readonly(
          "nonzero", [](py::handle self) { return Self<M>(self).value.Values.NonZero; },
          "Pixels holding at least one photon.")
      .def_property_readonly(
          "mean", [](py::handle self) { return OrNone(Self<M>(self).value.Values.Mean); },
          "photons / pixels; None without pixels.")
      .def_property_readonly(
          "max", [](py::handle self) { return OrNone(Self<M>(self).value.Values.Max); },
          "The largest count; None without pixels.")
      .def_property_readonly(
          "centroid_x",
          [](py::handle self) { return OrNone(Self<M>(self).value.Values.CentroidX); },
          "sum(x * count) / photons; None without photons.")
      .def_property_readonly(
          "centroid_y",
          [](py::handle self) { return OrNone(Self<M>(self).value.Values.CentroidY); },
          "sum(y * count) / photons; None without photons.")
      .def_property_readonly(
          "net", [](py::handle self) { return Net(Self<M>(self)); },
          "photons - N_bg * A / A_bg against the background regions (A the "
          "pixel counts); None for a background region or without one.")
      .def_property_readonly(
          "net_error", [](py::handle self) { return NetError(Self<M>(self)); },
          "sqrt(photons + N_bg * (A / A_bg)**2); None when net is.");
  // Adds the Poisson properties from the two tables, with one index for both name and docstring.
  for (std::size_t i = 0; i < std::size(kEstimateFields); ++i) {
    // The getter keeps its own copy of this pointer, as it is called long after the loop has
    // ended. Reading any one of these properties works out all the estimates, and the others then
    // use the cached ones.
    const EstimateField field = kEstimateFields[i].second;
    measurement.def_property_readonly(
        kEstimateFields[i].first,
        [field](py::handle self) { return field(Self<M>(self).Estimates()); }, kEstimateHelp[i]);
  }
  measurement
      .def(
          "as_dict", [](py::handle self) { return AsDict(Self<M>(self)); },
          "The fields as a dict, in the order of tkvtool measure's columns.")
      .def(
          "__eq__",
          [](py::handle self, py::handle other) -> py::object {
            // Self comes first, so an uninitialised left side raises a TypeError whatever the
            // right side is. For a right side of another class, NotImplemented lets Python try
            // that object's own comparison, and then == falls back to identity, giving False.
            const M& m = Self<M>(self);
            if (!py::isinstance<M>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            // Equal when every field that is pickled is.
            return py::bool_(MeasurementState(m).equal(MeasurementState(Self<M>(other))));
          },
          "other"_a)
      .def(py::pickle([](py::handle self) { return MeasurementState(Self<M>(self)); },
                      &MeasurementFromState))
      .def("__reduce__", &ReducedRecord<M, &MeasurementState>)
      .def("__repr__", [](py::handle self) {
        // Reads only stored values, so printing a measurement does not set off the Poisson
        // estimates.
        const M& m = Self<M>(self);
        const Measurement& v = m.value.Values;
        return "<tkv.Measurement region=" + std::to_string(m.region) + " " + m.shape +
               " pixels=" + std::to_string(v.Pixels) + " photons=" + std::to_string(v.Photons) +
               " mean=" + Text(v.Mean) + ">";
      });

  // Equal measurements need not hash alike; a measurement is a record.
  module.attr("Measurement").attr("__hash__") = py::none();

  module.def(
      "measure",
      [](const CountsParameter& counts, py::handle regions, const RealParameter& confidence) {
        // Passes the typed parameters on as plain handles; Measure does the checking.
        return Measure(counts, regions, confidence);
      },
      "counts"_a, "regions"_a, "confidence"_a = DefaultConfidence,
      R"(Measures regions on a uint16 (480, 640) array: one tkv.Measurement per region.

regions is a sequence of tkv.Box, tkv.Circle, tkv.Ellipse, tkv.Annulus,
tkv.Polygon, tkv.Line and tkv.Point (or a single one). The regions marked background together make the background (a
pixel held by several counts once); every other region then gets its net
signal. Intervals and significances are those of tkv.poisson_interval,
tkv.kbn_interval, tkv.poisson_significance and tkv.li_ma_significance at
`confidence` (a number above 0 and below 1; tkv.CONFIDENCE_LEVELS are those
the window offers), worked out when first asked for. The numbers are those of
`tkvtool measure --confidence` to the last digit. The GIL is released while
measuring, and Ctrl-C stops a long run with KeyboardInterrupt. ValueError for
another dtype or shape or a bad confidence, TypeError for what is not a region.)");

  module.def("histogram", &Histogram, "counts"_a,
             R"(The pixels per count of a uint16 (480, 640) array: an int64 array whose
element c is the number of pixels holding c photons, from 0 to the largest
count (so its length is the largest count plus 1).)");

  using P = PyProfile;
  // Makes a getter from a pointer to member, so one lambda serves arrays of both element types.
  // Returning a py::array_t copies only the reference: each read gives the same NumPy array, not a
  // copy of its elements.
  const auto array = [](auto field) {
    return [field](py::handle self) { return Self<P>(self).*field; };
  };
  py::class_<PyProfile>(module, "Profile",
                        "A line profile by tkv.profile: parallel arrays, one element per step. "
                        "Equal to another when every array is; pickled and copied as a value.")
      .def_property_readonly("distance", array(&P::distance),
                             "float64: the step's distance from the line's start along it.")
      .def_property_readonly("x", array(&P::x),
                             "float64: x of the point of the line the step is on.")
      .def_property_readonly("y", array(&P::y), "float64: y of that point.")
      .def_property_readonly("pixels", array(&P::pixels),
                             "int64: the step's samples that fall on the image.")
      .def_property_readonly(
          "photons", array(&P::photons),
          "int64: the counts under them summed (a pixel under two samples twice).")
      .def_property_readonly("mean", array(&P::mean),
                             "float64: photons / the step's samples, those off the image "
                             "counting 0; NaN for a width of 0.")
      .def("__len__", [](py::handle self) { return Self<P>(self).distance.size(); })
      .def(
          "__eq__",
          [](py::handle self, py::handle other) -> py::object {
            // The same order of checks as in tkv.Measurement's __eq__: the left side must hold a
            // value, and a right side of another class gives NotImplemented.
            const P& p = Self<P>(self);
            if (!py::isinstance<P>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            // Compares through SameArrays, not as tuples: == on two arrays gives an array, which
            // has no single truth value when it holds several elements.
            return py::bool_(SameArrays(ProfileState(p), ProfileState(Self<P>(other))));
          },
          "other"_a)
      .def(py::pickle([](py::handle self) { return ProfileState(Self<P>(self)); },
                      &ProfileFromState))
      .def("__reduce__", &ReducedRecord<P, &ProfileState>)
      .def("__repr__", [](py::handle self) {
        // All arrays have one length, so that of distance gives the number of steps, as in
        // __len__.
        return "<tkv.Profile steps=" + std::to_string(Self<P>(self).distance.size()) + ">";
      });
  // Makes hash() raise a TypeError, so a profile cannot be a dict key or a member of a set.
  module.attr("Profile").attr("__hash__") = py::none();

  module.def("profile", &Profile, "counts"_a, "line"_a, "width"_a = py::none(),
             R"(The profile of a uint16 (480, 640) array along a tkv.Line: a tkv.Profile.

Sampled as scikit-image samples it: photons equals
skimage.measure.profile_line(counts, src, dst, linewidth=width, order=0,
mode='constant', reduce_func=np.sum) with src = (480 - y1, x1 - 1) and
dst = (480 - y2, x2 - 1), and mean its np.mean, for a whole width. There are
ceil(length + 1) steps, evenly spaced from one end to the other, both
included; each samples the pixels nearest to `width` points across the line,
1 apart (the line's own width when width is None; another width takes
ceil(width - 1) + 1 points, a width up to 1 one point). Steps off the image
hold 0. A line region holds the pixels its profile samples. The numbers are
those of `tkvtool profile`; Ctrl-C stops a long one with KeyboardInterrupt.)");
}

}  // namespace tkv::python
