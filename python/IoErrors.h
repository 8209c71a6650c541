#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace tkv::python {

namespace py = pybind11;

// Registers tkv.IoError, a subclass of OSError, and turns every tkv::IoError
// that reaches Python into it: errno is the run-time's code (2 for a missing
// file), strerror its message ("File not found") and filename the path.
void RegisterIoError(py::module_& module);

// A path argument (str, bytes or os.PathLike) as the bytes the system sees;
// ValueError for a name with a NUL in it, TypeError for anything else.
std::string FileSystemPath(py::handle path);

}  // namespace tkv::python
