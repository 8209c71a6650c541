#pragma once

#include "core/CountPlane.h"
#include "core/PlaneStats.h"

namespace tkv {

// result := image1 + image2, pixel by pixel. A sum above 65,535 is stored as
// 65,535: a photon count never wraps round to a small number. Gives the
// statistics of the stored counts. `result` may be one of the inputs.
PlaneStats SumImages(const CountPlane& image1, const CountPlane& image2, CountPlane& result);

}  // namespace tkv
