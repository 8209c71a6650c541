/*
 * Gives tkv::IoError a Python face. RegisterIoError makes the exception class with its docstring
 * and code table, then installs the translator that raises it. CodeLine formats codes both for
 * that docstring and for the lines DescribeIoErrors adds to other functions' docstrings, taking
 * the messages from core rather than repeating them.
 */
#include "python/IoErrorTranslation.h"

#include <cerrno>

#include "core/IoError.h"

namespace tkv::python {

namespace {

// Code 3 with "no such folder" gives two spaces, 3 "Invalid filename" (no such folder) and a
// newline; a null when leaves out the brackets.
std::string CodeLine(int code, const char* when) {
  std::string line = "  " + std::to_string(code) + " \"" + IoErrorMessage(code) + "\"";
  if (when) line.append(" (").append(when).append(")");
  return line + "\n";
}

std::string IoErrorDoc() {
  std::string doc =
      "A failed file operation: errno is the I/O error code, strerror its\n"
      "message and filename the path.\n\n"
      "The codes with names of their own, as tkv.IoError.codes maps them:\n";
  for (const NamedIoError& named : NamedIoErrors) doc += CodeLine(named.Code, nullptr);
  const std::string device = std::to_string(DeviceIoError);
  doc += "Any other code reads like \"" + IoErrorMessage(DeviceIoError) + "\": " + device +
         " is a device failure,\n" + std::to_string(SystemErrorBase) +
         " + errno any other system error, which then also says what the\n"
         "system calls it: \"" +
         IoErrorMessage(SystemErrorBase + ENETDOWN) + "\".";
  return doc;
}

}  // namespace

void RegisterIoError(py::module_& module) {
  // A subclass, because OSError(code, ...) itself would turn code 3
  // ("Invalid filename") into ProcessLookupError, 4 into InterruptedError, ...
  // Kept as a plain handle for the life of the process: a static py::object
  // would be released after the interpreter has gone.
  static const py::handle type = py::exception<IoError>(module, "IoError", PyExc_OSError).release();
  py::setattr(type, "__doc__", py::str(IoErrorDoc()));
  py::dict codes;
  for (const NamedIoError& named : NamedIoErrors)
    codes[py::int_(named.Code)] = py::str(named.Message.data(), named.Message.size());
  // MappingProxyType is a read-only view, so callers cannot change the table.
  py::setattr(type, "codes", py::module_::import("types").attr("MappingProxyType")(codes));

  // An exception not caught in the lambda leaves it and goes on to the next translator.
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const IoError& e) {
      // Decodes by the file system encoding, the inverse of os.fsencode.
      const py::object fileName = py::reinterpret_steal<py::object>(
          PyUnicode_DecodeFSDefaultAndSize(e.FileName().data(), e.FileName().size()));
      if (!fileName) throw py::error_already_set();
      // PyErr_SetObject spreads a tuple as constructor arguments, and OSError keeps these three as
      // errno, strerror and filename.
      const py::tuple args = py::make_tuple(e.Code(), e.what(), fileName);
      PyErr_SetObject(type.ptr(), args.ptr());
    }
  });
}

std::string DescribeIoErrors(std::initializer_list<IoErrorUse> uses) {
  std::string lines;
  for (const IoErrorUse& use : uses) lines += CodeLine(use.Code, use.When);
  return lines;
}

}  // namespace tkv::python
