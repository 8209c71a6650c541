#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace tkv::python {

namespace py = pybind11;

// Objects made without __init__ (`tkv.Polygon.__new__(tkv.Polygon)`) hold no
// C++ value yet: pybind11 gives their methods memory that was never
// constructed. Every method of the module's classes takes its object through
// Initialised, which refuses such an object with a TypeError.

// Whether `self`, an object of one of the module's classes, was made by its
// __init__.
bool IsInitialised(py::handle self);

// The TypeError for `self`, which is not of the class `className` (as
// "tkv.Region"), or is and was made without __init__ (named by its own
// class then, "tkv.Polygon").
[[noreturn]] void RefuseSelf(py::handle self, const char* className, bool ofTheClass);

// `self` as the T it holds; TypeError for anything else, or for a T made
// without __init__.
template <class T>
T& Initialised(py::handle self, const char* className) {
  const bool ofTheClass = py::isinstance<T>(self);
  if (!ofTheClass || !IsInitialised(self)) RefuseSelf(self, className, ofTheClass);
  return self.cast<T&>();
}

}  // namespace tkv::python
