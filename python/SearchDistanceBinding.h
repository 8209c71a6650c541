#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace tkv::python {

// The search distance as the programs accept it, 0..MaxSearchDistance;
// ValueError naming the argument otherwise.
std::int32_t CheckedSearchDistance(std::int64_t distance);

// A search distance given as a Python object: an int (or any integer type
// with __index__, such as numpy's) in 0..MaxSearchDistance. A bool, a float,
// a string or anything else raises TypeError, an integer out of range
// ValueError; each message names `argument` and says what it got, never
// showing the other arguments of the call.
std::int32_t SearchDistanceArgument(pybind11::handle value, const char* argument = "distance");

}  // namespace tkv::python
