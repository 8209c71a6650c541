/*
 * Registers two value types with Python and gives them their behaviour. Values come in through the
 * constructors, where ImageFromFields and SubtractionFromFields check each field before storing
 * it. The properties, equality, repr and pickling read a value back through Initialised. Pickling
 * closes the circle: __reduce__ hands out the type and its constructor arguments, so a value
 * loaded from a pickle passes the same checks as one made by hand.
 */
#include "python/ResultObjects.h"

#include <string>
#include <string_view>

#include "core/CountPlane.h"
#include "core/TkvFile.h"
#include "python/Arguments.h"
#include "python/Initialised.h"
#include "python/PlaneArrays.h"

namespace tkv::python {

namespace {

using namespace pybind11::literals;

// The largest number of scans and of unsubtracted photons a run can give:
// one scan per count of the fullest pixel and one more, and every count.
constexpr std::int64_t MostScans = 65535 + 1;
// 65535 in each of the 307,200 pixels makes 20,132,352,000, more than 32 bits hold, so the factor
// is widened to 64 bits before the multiplication.
constexpr std::int64_t MostPhotons = std::int64_t{65535} * PlaneSize;

// array_equal compares the shapes as well as the counts, and arrays of different shape give False
// instead of an error. It runs Python code, so the GIL must be held.
bool SameCounts(const py::array_t<std::uint16_t>& a, const py::array_t<std::uint16_t>& b) {
  // numpy's own comparison: the arrays may have been reshaped in place.
  return py::module_::import("numpy").attr("array_equal")(a, b).cast<bool>();
}

// The (y, x) of the first missing count: None for a file read in full, else
// two 1-based coordinates inside the plane.
py::object CheckedFirstMissing(py::handle value, bool endedEarly) {
  // The two fields have to agree: an image read in full has no missing count and one that ended
  // early must name it, so a contradictory pair never gets into an Image.
  if (!endedEarly) {
    if (!value.is_none())
      throw py::value_error("first_missing: expected None for an image that did not end early");
    return py::none();
  }
  // Only a tuple will do; a list of two numbers is refused too. The type is tested first, so that
  // len is not asked of an object that has none.
  if (!py::isinstance<py::tuple>(value) || py::len(value) != 2)
    throw py::type_error("first_missing: expected a tuple (y, x) for an image that ended early");
  const auto yx = py::reinterpret_borrow<py::tuple>(value);
  // Stores a new tuple of the checked numbers and not the caller's own object. With 480 rows of
  // 640 counts, (1, 1) and (480, 640) are the extremes let through, and (0, 5) is refused.
  return py::make_tuple(IntegerArgument(yx[0], "first_missing y", 1, PlaneHeight),
                        IntegerArgument(yx[1], "first_missing x", 1, PlaneWidth));
}

// Any check that fails throws before the image is returned, so Python never sees one that is half
// filled.
Image ImageFromFields(CountsParameter counts, HeaderParameter header, FlagParameter endedEarly,
                      PlaceParameter firstMissing) {
  Image image;
  image.counts = CheckedPlaneArray(counts, "counts");
  const HeaderBlock block = HeaderArgument(header);
  // The bytes object is a copy of the block, so the header stays valid after the block goes out of
  // scope.
  image.header = py::bytes(reinterpret_cast<const char*>(block.data()), block.size());
  image.endedEarly = FlagArgument(endedEarly, "ended_early");
  // Has to follow the ended_early check: the flag decides whether None or a tuple is expected
  // here.
  image.firstMissing = CheckedFirstMissing(firstMissing, image.endedEarly);
  return image;
}

Subtraction SubtractionFromFields(CountsParameter counts, IntegerParameter scans,
                                  IntegerParameter unsubtracted) {
  Subtraction subtraction;
  subtraction.counts = CheckedPlaneArray(counts, "counts");
  // The range check comes before the cast; its upper end, 65536, fits easily in 32 bits.
  subtraction.scans = static_cast<std::int32_t>(IntegerArgument(scans, "scans", 0, MostScans));
  subtraction.unsubtracted = IntegerArgument(unsubtracted, "unsubtracted", 0, MostPhotons);
  return subtraction;
}

constexpr const char* kImage = "tkv.Image";
constexpr const char* kSubtraction = "tkv.Subtraction";

// Each method takes its object through Initialised (python/Initialised.h):
// an object made without __init__ is refused, never read.
template <class T, class Field>
auto FieldOf(const char* className, Field field) {
  // The field is returned by value. For counts that is one more reference to the same numpy array,
  // so writing into image.counts changes the image itself.
  return [className, field](py::handle self) { return Initialised<T>(self, className).*field; };
}

// __eq__ for values of one type: NotImplemented for anything else, so that
// Python tries the other side and then falls back to identity.
template <class T, class Equal>
auto EqualityOf(const char* className, Equal equal) {
  return [className, equal](py::handle self, py::handle other) -> py::object {
    const T& value = Initialised<T>(self, className);
    // Py_NotImplemented is shared by the whole interpreter; borrowing adds a reference, which the
    // caller then gives up.
    if (!py::isinstance<T>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    // The other side can be of the right type and still lack its __init__, so it goes through the
    // same check.
    return py::bool_(equal(value, Initialised<T>(other, className)));
  };
}

}  // namespace

// The defaults describe a file read in full: Image(counts) has a header of zero bytes, ended_early
// False and first_missing None. The header's default is shown in the signature as bytes(256)
// instead of its long repr.
void DefineResultObjects(py::module_& module) {
  // Pickling and copying rebuild a value through its constructor, which
  // checks the fields as any argument is checked: a pickle may come from
  // anywhere. (A class pickles by reference; the module's functions do not.)
  py::class_<Image>(module, "Image",
                    "A TKV file as read by tkv.read: equal to another when every field is, "
                    "pickled and copied as a value (copy.deepcopy copies the counts).")
      .def(py::init(&ImageFromFields), "counts"_a,
           py::arg_v("header", py::bytes(std::string(TkvHeaderSize, '\0')), "bytes(256)"),
           "ended_early"_a = false, "first_missing"_a = py::none(),
           "An image of these fields, each checked as tkv.read would give it; pickle "
           "and copy rebuild images this way.")
      .def_property_readonly("counts", FieldOf<Image>(kImage, &Image::counts),
                             "numpy.ndarray, uint16, shape (480, 640), top row first: "
                             "counts[480 - y, x - 1] is the count of pixel [x, y] (y = 1 the "
                             "bottom row). Counts the file lacked are 0.")
      .def_property_readonly("header", FieldOf<Image>(kImage, &Image::header),
                             "The file's first 256 bytes as they stand (all zero when read with "
                             "keep_header=False).")
      .def_property_readonly("ended_early", FieldOf<Image>(kImage, &Image::endedEarly),
                             "True when the file ended before all 307,200 counts.")
      .def_property_readonly("first_missing", FieldOf<Image>(kImage, &Image::firstMissing),
                             "(y, x), 1-based, of the first count the file lacked, or None.")
      .def("__eq__", EqualityOf<Image>(kImage,
                                       [](const Image& a, const Image& b) {
                                         // The cheap comparisons come first; numpy goes through
                                         // the 307,200 counts only when the other fields agree.
                                         return a.endedEarly == b.endedEarly &&
                                                a.header.equal(b.header) &&
                                                a.firstMissing.equal(b.firstMissing) &&
                                                SameCounts(a.counts, b.counts);
                                       }))
      .def("__reduce__",
           [](py::handle self) {
             const Image& image = Initialised<Image>(self, kImage);
             // The arguments must stay in the order of the constructor's parameters, since they
             // are passed by position when the value is rebuilt. Taking the type from the object
             // lets a Python subclass come back as itself.
             return py::make_tuple(py::type::handle_of(self),
                                   py::make_tuple(image.counts, image.header,
                                                  py::bool_(image.endedEarly), image.firstMissing));
           })
      .def("__repr__", [](py::handle self) {
        const Image& image = Initialised<Image>(self, kImage);
        std::string text = "<tkv.Image ended_early=";
        text += image.endedEarly ? "True" : "False";
        // An image whose first missing count is at row 3, column 17 reads <tkv.Image
        // ended_early=True first_missing=(3, 17)>.
        if (image.endedEarly) text += " first_missing=" + std::string(py::repr(image.firstMissing));
        return text + ">";
      });

  py::class_<Subtraction>(module, "Subtraction",
                          "The outcome of tkv.subtract: equal to another when every field is, "
                          "pickled and copied as a value (copy.deepcopy copies the counts).")
      .def(py::init(&SubtractionFromFields), "counts"_a, "scans"_a, "unsubtracted"_a,
           "An outcome of these fields, each checked as tkv.subtract would give it; "
           "pickle and copy rebuild outcomes this way.")
      .def_property_readonly(
          "counts", FieldOf<Subtraction>(kSubtraction, &Subtraction::counts),
          "numpy.ndarray, uint16, shape (480, 640): what is left of counts1 (the "
          "partial result when the run was stopped).")
      .def_property_readonly("scans", FieldOf<Subtraction>(kSubtraction, &Subtraction::scans),
                             "Scans made: the largest count of counts2 plus 1 for a full run.")
      .def_property_readonly(
          "unsubtracted", FieldOf<Subtraction>(kSubtraction, &Subtraction::unsubtracted),
          "Photons of counts2 that found no photon of counts1 within the distance.")
      .def("__eq__", EqualityOf<Subtraction>(kSubtraction,
                                             [](const Subtraction& a, const Subtraction& b) {
                                               // As for images, the two numbers are compared before
                                               // the arrays.
                                               return a.scans == b.scans &&
                                                      a.unsubtracted == b.unsubtracted &&
                                                      SameCounts(a.counts, b.counts);
                                             }))
      .def("__reduce__",
           [](py::handle self) {
             const Subtraction& s = Initialised<Subtraction>(self, kSubtraction);
             // Same order as the constructor: counts, scans, unsubtracted. A field added to one
             // has to be added to the other.
             return py::make_tuple(py::type::handle_of(self),
                                   py::make_tuple(s.counts, s.scans, s.unsubtracted));
           })
      .def("__repr__", [](py::handle self) {
        const Subtraction& s = Initialised<Subtraction>(self, kSubtraction);
        return "<tkv.Subtraction scans=" + std::to_string(s.scans) +
               " unsubtracted=" + std::to_string(s.unsubtracted) + ">";
      });
}

}  // namespace tkv::python
