#include "python/IoErrors.h"

#include "core/IoError.h"

namespace tkv::python {

void RegisterIoError(py::module_& module) {
  // A subclass, because OSError(code, ...) itself would turn code 3
  // ("Invalid filename") into ProcessLookupError, 4 into InterruptedError, ...
  // Kept as a plain handle for the life of the process: a static py::object
  // would be released after the interpreter has gone.
  static const py::handle type = py::exception<IoError>(module, "IoError", PyExc_OSError).release();
  py::setattr(type, "__doc__",
              py::str("A failed file operation: errno is the I/O error code (2 'File not found', "
                      "3 'Invalid filename', 5 'File access denied', 100 'Read beyond end of "
                      "file', 101 'Disk full', ...), strerror its message and filename the path."));
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const IoError& e) {
      const py::object fileName = py::reinterpret_steal<py::object>(
          PyUnicode_DecodeFSDefaultAndSize(e.FileName().data(), e.FileName().size()));
      if (!fileName) throw py::error_already_set();
      const py::tuple args = py::make_tuple(e.Code(), e.what(), fileName);
      PyErr_SetObject(type.ptr(), args.ptr());
    }
  });
}

std::string FileSystemPath(py::handle path) {
  auto bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
  // The system would stop reading the name at a NUL and open another file.
  if (bytes.find('\0') != std::string::npos) throw py::value_error("path: embedded null byte");
  return bytes;
}

}  // namespace tkv::python
