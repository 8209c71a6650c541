#include "python/Initialised.h"

namespace tkv::python {

bool IsInitialised(py::handle self) {
  // pybind11 marks the holder of each C++ value that __init__ constructed;
  // an object made by __new__ alone has none.
  auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
  for (const py::detail::value_and_holder& held : py::detail::values_and_holders(instance))
    if (!held.holder_constructed()) return false;
  return true;
}

void RefuseSelf(py::handle self, const char* className, bool ofTheClass) {
  const std::string typeName = py::str(py::type::handle_of(self).attr("__name__"));
  if (!ofTheClass)
    throw py::type_error("expected a " + std::string(className) + ", got " + typeName);
  // Named by its own class, which may be a kind of `className`.
  const py::handle type = py::type::handle_of(self);
  const std::string name = std::string(py::str(type.attr("__module__"))) + "." +
                           std::string(py::str(type.attr("__qualname__")));
  throw py::type_error(name + " object is not initialised: make it by calling " + name +
                       "(...), not " + name + ".__new__");
}

}  // namespace tkv::python
