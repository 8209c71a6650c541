/*
 * Checks a 64-bit distance against 0..DefaultSearchDistanceLimit before narrowing it to 32 bits; a
 * value outside raises ValueError quoting both the range and the value.
 */
#include "python/SearchDistance.h"

#include <pybind11/pybind11.h>

#include <string>

#include "core/ImageWorkspace.h"

namespace tkv::python {

std::int32_t CheckedSearchDistance(std::int64_t distance) {
  if (distance < 0 || distance > DefaultSearchDistanceLimit)
    throw pybind11::value_error("distance: expected 0.." +
                                std::to_string(DefaultSearchDistanceLimit) + ", got " +
                                std::to_string(distance));
  return static_cast<std::int32_t>(distance);
}

}  // namespace tkv::python
