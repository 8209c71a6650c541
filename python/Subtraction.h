#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.subtract: the photon-subtraction engine, run with
// the GIL released and an optional progress callback that can stop it.
void DefineSubtraction(pybind11::module_& module);

}  // namespace tkv::python
