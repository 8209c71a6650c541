#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "core/Region.h"

namespace tkv::python {

namespace py = pybind11;

// tkv.Region and its kinds tkv.Box, tkv.Circle, tkv.Polygon and tkv.Line;
// tkv.RegionFileError; tkv.read_regions, tkv.write_regions and
// tkv.region_mask.
void DefineRegions(py::module_& module);

// A region argument as the core's region; TypeError for anything but a
// tkv.Region.
const Region& RegionOf(py::handle region, const char* argument);

// A sequence of regions (or a single one) as the core's regions.
std::vector<Region> RegionsOf(py::handle regions, const char* argument);

}  // namespace tkv::python
