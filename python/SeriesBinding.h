#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// tkv.Series, tkv.SeriesError and the work on series: tkv.accumulate.
void DefineSeries(pybind11::module_& module);

}  // namespace tkv::python
