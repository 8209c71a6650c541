#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/CountPlane.h"
#include "core/Region.h"

namespace tkv {

// One step of a line profile.
struct ProfileStep {
  double Distance = 0;         // from the line's start, along it
  ImagePoint Centre;           // the point of the line this step is centred on
  std::int64_t Pixels = 0;     // samples of the step that fall on the image
  std::int64_t Photons = 0;    // the counts under them summed
  std::optional<double> Mean;  // Photons / the step's samples; empty without samples

  friend bool operator==(const ProfileStep&, const ProfileStep&) = default;
};

// The profile along a line as scikit-image samples it (LineSampling.h): step
// k of n = ceil(length + 1) is centred on the point k / (n - 1) of the way
// from the start to the end, both ends included, and sums the counts under
// its samples across the line. Photons equals
// skimage.measure.profile_line(counts, src, dst, linewidth=w, order=0,
// mode='constant', reduce_func=np.sum) for a whole width w, with src and dst
// the line's ends in array (row, column), (480 - y, x - 1); Mean its np.mean,
// the samples outside the image counting 0 as mode='constant' has them. A
// pixel under two samples counts twice, as there. Every step is given, also
// those beyond the image (with 0 photons).
std::vector<ProfileStep> LineProfile(const CountPlane& plane, const LineShape& line);

// Sums over the columns or the rows that a region's pixels touch: element i
// is column (or row) First + i; Photons sums the counts of the region's pixels
// in it, Pixels counts them.
struct Projection {
  std::int32_t First = 0;
  std::vector<std::int64_t> Photons;
  std::vector<std::int64_t> Pixels;

  friend bool operator==(const Projection&, const Projection&) = default;
};

struct Projections {
  Projection Columns;  // per x
  Projection Rows;     // per y

  friend bool operator==(const Projections&, const Projections&) = default;
};

// The projections of the pixels a shape holds (a box above all); both are
// empty when it holds none.
Projections ProjectShape(const CountPlane& plane, const Shape& shape);

}  // namespace tkv
