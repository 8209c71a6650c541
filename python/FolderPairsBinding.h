#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.pair_folders: the folder-pairing rule of tkvtool's folder batches.
void DefineFolderPairs(pybind11::module_& module);

}  // namespace tkv::python
