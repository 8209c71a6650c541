#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.add, tkv.stats, tkv.render and tkv.offsets: the engine's one-pass
// operations on planes, and its search order.
void DefinePlaneFunctions(pybind11::module_& module);

}  // namespace tkv::python
