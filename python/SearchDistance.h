#pragma once

#include <cstdint>

namespace tkv::python {

// The search distance as the programs accept it, 0..200; ValueError otherwise.
std::int32_t CheckedSearchDistance(std::int64_t distance);

}  // namespace tkv::python
