/*
 * Clears and copies whole planes through MutableData, which raises the target's revision once per
 * call.
 */
#include "core/CountPlane.h"

#include <algorithm>

namespace tkv {

void ClearPlane(CountPlane& plane) {
  std::fill_n(plane.MutableData(), PlaneSize, 0);
}

void CopyPlane(const CountPlane& from, CountPlane& to) {
  std::copy_n(from.Data(), PlaneSize, to.MutableData());
}

}  // namespace tkv
