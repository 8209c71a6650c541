#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.export and tkv.import_image: counts to and from TIFF, PNG and FITS
// through the codecs the programs use.
void DefineImageExchange(pybind11::module_& module);

}  // namespace tkv::python
