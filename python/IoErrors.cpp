#include "IoErrors.h"

#include "IoError.h"

namespace tkv::python {

void RegisterIoError(py::module_& module) {
  // A subclass, because OSError(code, ...) itself would turn code 3
  // ("Invalid filename") into ProcessLookupError, 4 into InterruptedError, ...
  static py::exception<IoError> type(module, "IoError", PyExc_OSError);
  type.doc() =
      "A failed file operation: errno is the I/O error code (2 'File not found', "
      "3 'Invalid filename', 5 'File access denied', 100 'Read beyond end of file', "
      "101 'Disk full', ...), strerror its message and filename the path.";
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
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

}  // namespace tkv::python
