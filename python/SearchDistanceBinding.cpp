/*
 * Turns a search distance, given as a C++ integer or a Python object, into a 32-bit number within
 * 0..MaxSearchDistance. Both ways in share the range test and RangeText, so their messages agree.
 */
#include "python/SearchDistanceBinding.h"

#include <string>

#include "core/SearchDistance.h"

namespace tkv::python {

namespace {

std::string RangeText() {
  return "0.." + std::to_string(MaxSearchDistance);
}

}  // namespace

std::int32_t CheckedSearchDistance(std::int64_t distance) {
  if (!SearchDistanceInRange(distance))
    throw pybind11::value_error("distance: expected " + RangeText() + ", got " +
                                std::to_string(distance));
  return static_cast<std::int32_t>(distance);
}

std::int32_t SearchDistanceArgument(pybind11::handle value, const char* argument) {
  namespace py = pybind11;
  const std::string name = argument;
  const std::string typeName = Py_TYPE(value.ptr())->tp_name;
  // True and False are ints to Python, but no distance.
  if (PyBool_Check(value.ptr()))
    throw py::type_error(name + ": expected an integer " + RangeText() + ", got bool");
  py::object index;
  // __index__ takes numpy integers but not floats, so 3.0 is refused instead of being rounded.
  if (PyIndex_Check(value.ptr()))
    index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    // An error raised by __index__ itself is dropped in favour of the TypeError below.
    PyErr_Clear();
    throw py::type_error(name + ": expected an integer " + RangeText() + ", got " + typeName);
  }
  int overflow = 0;
  const long long distance = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // On overflow the converted value is just -1, so the flag is looked at first and the message
  // describes the size instead of quoting -1.
  if (overflow != 0 || !SearchDistanceInRange(distance)) {
    const std::string got = overflow != 0
                                ? (overflow < 0 ? "a negative integer of more than 64 bits"
                                                : "an integer of more than 64 bits")
                                : std::to_string(distance);
    throw py::value_error(name + ": expected " + RangeText() + ", got " + got);
  }
  return static_cast<std::int32_t>(distance);
}

}  // namespace tkv::python
