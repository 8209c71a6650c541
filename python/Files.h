#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.read and tkv.write: TKV files through the programs' own
// reader and writer.
void DefineFiles(pybind11::module_& module);

}  // namespace tkv::python
