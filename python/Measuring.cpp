/*
 * Fills the module group by group: region classes first, then measurements, then the Poisson
 * functions.
 */
#include "python/Measuring.h"

#include "python/Measurements.h"
#include "python/PoissonFunctions.h"
#include "python/Regions.h"

namespace tkv::python {

void DefineMeasuring(pybind11::module_& module) {
  DefineRegions(module);
  DefineMeasurements(module);
  DefinePoissonFunctions(module);
}

}  // namespace tkv::python
