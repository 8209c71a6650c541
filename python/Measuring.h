#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// Regions, region files, measurements, histograms and profiles.
void DefineMeasuring(pybind11::module_& module);

}  // namespace tkv::python
