#pragma once

#include "core/Region.h"
#include "core/RegionPixels.h"

namespace tkv::roundshapes {

// The pixel rule for circles, ellipses and annuli (see RegionPixels.h): a
// centre strictly inside. Each is worked out in image coordinates with the
// floating-point operations astropy-regions uses for its masks in mode
// 'center' (dx * dx + dy * dy < r * r; an ellipse's frame turned by the angle
// in radians, angle * (pi / 180), and 1 / a^2 multiplied in), so that a
// centre on the boundary up to rounding goes the same way in both.
// RegionPixels.cpp uses these; nothing else should.

bool Contains(const CircleShape& circle, double x, double y);
bool Contains(const EllipseShape& ellipse, double x, double y);
bool Contains(const AnnulusShape& annulus, double x, double y);

// Adds the shape's spans, row by row from the top. Within each row the span
// ends are decided by Contains itself, so the spans and the point test agree
// at every pixel.
void AppendSpans(const CircleShape& circle, PixelSpans& spans);
void AppendSpans(const EllipseShape& ellipse, PixelSpans& spans);
void AppendSpans(const AnnulusShape& annulus, PixelSpans& spans);

}  // namespace tkv::roundshapes
