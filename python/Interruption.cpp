/*
 * Tells Python's main thread by comparing thread identifiers; calling it needs the GIL.
 */
#include "python/Interruption.h"

namespace tkv::python {

bool InMainThread() {
  namespace py = pybind11;
  const py::object main = py::module_::import("threading").attr("main_thread")();
  return main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
}

}  // namespace tkv::python
