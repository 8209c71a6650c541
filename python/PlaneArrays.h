#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "core/CountPlane.h"

namespace tkv::python {

namespace py = pybind11;

// A plane crosses into Python as a numpy array of dtype uint16 and shape
// (480, 640): counts[y - 1, x - 1] is the count [x, y].

// The array itself when it is a uint16 array of shape (480, 640) in native
// byte order, in any memory layout; ValueError naming `argument` and what was
// expected otherwise.
py::array_t<std::uint16_t> CheckedPlaneArray(py::handle array, const char* argument);

// Copies an array into a plane. Anything but a uint16 array of shape
// (480, 640) raises ValueError naming `argument` and what was expected, and
// leaves the plane as it was; a non-contiguous array is accepted and read
// through its strides.
void CopyArrayToPlane(py::handle array, const char* argument, CountPlane& plane);

// A copy of an input array that belongs to one call for as long as it runs.
// Python code that runs before the call is done (a header's iterator, an
// __index__, a callback) may call the module again: that call gets planes of
// its own, never this one. Freed planes are kept per thread for the next call,
// because a fresh 600 KB plane per call would go back to the system at every
// free and be faulted in again, which costs more than the work done on it.
class InputPlane {
 public:
  // Raises ValueError as CopyArrayToPlane does.
  InputPlane(py::handle array, const char* argument);
  ~InputPlane();
  InputPlane(const InputPlane&) = delete;
  InputPlane& operator=(const InputPlane&) = delete;

  const CountPlane& operator*() const { return *plane_; }

 private:
  std::unique_ptr<CountPlane> plane_;
};

// An array over the plane's own counts, without a copy: the array keeps the
// plane alive.
py::array_t<std::uint16_t> ArrayOwningPlane(std::unique_ptr<CountPlane> plane);

}  // namespace tkv::python
