#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/CountPlane.h"
#include "core/Region.h"

namespace tkv {

// One step of a line profile.
struct ProfileStep {
  std::int32_t Distance = 0;   // from the line's start, in whole pixels
  ImagePoint Centre;           // the point of the line this step is centred on
  std::int64_t Pixels = 0;     // pixels within the step
  std::int64_t Photons = 0;    // their counts summed
  std::optional<double> Mean;  // Photons / Pixels, empty without pixels

  friend bool operator==(const ProfileStep&, const ProfileStep&) = default;
};

// The profile along a line, one step for each pixel of length: step k is
// centred on the point k pixels from the start towards the end
// (k = 0 .. floor(length)), and holds the pixels of the box around it that is
// one pixel long along the line and the line's width across, by the pixel
// rule of RegionPixels.h. Neighbouring steps share their edges exactly, so no
// pixel is in two steps; together they span the line's own region, less the
// last fraction of a pixel when its length is not whole. Steps that lie
// wholly beyond the image are left out (the others keep their distance); a
// line of zero length has no steps.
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
