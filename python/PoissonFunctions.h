#pragma once

#include <pybind11/pybind11.h>

namespace tkv::python {

// A confidence level argument: a number in (0, 1). TypeError for what is no
// number (a bool, text), ValueError naming `argument` for NaN, 0, 1 and
// anything outside.
double ConfidenceArgument(pybind11::handle value, const char* argument = "confidence");

// tkv.poisson_interval, tkv.kbn_interval, tkv.poisson_significance,
// tkv.li_ma_significance, tkv.DEFAULT_CONFIDENCE and tkv.CONFIDENCE_LEVELS.
void DefinePoissonFunctions(pybind11::module_& module);

}  // namespace tkv::python
