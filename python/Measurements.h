#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.Measurement, tkv.Profile, tkv.measure, tkv.histogram and tkv.profile.
void DefineMeasurements(pybind11::module_& module);

}  // namespace tkv::python
