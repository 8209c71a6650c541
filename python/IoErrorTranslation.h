#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>

namespace tkv::python {

namespace py = pybind11;

// Registers tkv.IoError, a subclass of OSError, and turns every tkv::IoError
// that reaches Python into it: errno is the run-time's code (2 for a missing
// file), strerror its message ("File not found") and filename the path.
// tkv.IoError.codes maps every code with a name of its own to its message.
void RegisterIoError(py::module_& module);

// A code a function's docstring names, and when the function gives it.
struct IoErrorUse {
  int Code;
  const char* When = nullptr;
};

// The codes as docstring lines, one per code, each with its message:
//   2 "File not found"
//   3 "Invalid filename" (no such folder)
std::string DescribeIoErrors(std::initializer_list<IoErrorUse> uses);

}  // namespace tkv::python
