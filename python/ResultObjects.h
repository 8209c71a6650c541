#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

namespace tkv::python {

namespace py = pybind11;

// tkv.Image: a TKV file as tkv.read gives it.
struct Image {
  py::array_t<std::uint16_t> counts;
  py::bytes header;
  bool endedEarly = false;
  py::object firstMissing = py::none();  // (y, x), 1-based, or None
};

// tkv.Subtraction: the outcome of tkv.subtract.
struct Subtraction {
  py::array_t<std::uint16_t> counts;
  std::int32_t scans = 0;
  std::int64_t unsubtracted = 0;
};

// Registers tkv.Image and tkv.Subtraction as values: read-only fields, equal
// when every field is equal (so unhashable, their counts being mutable),
// pickled at every protocol and copied by copy.copy (sharing the counts) and
// copy.deepcopy (with counts of its own), so that Dask and multiprocessing can
// move them between processes. Comes before the functions that return them.
void DefineResultObjects(py::module_& module);

}  // namespace tkv::python
