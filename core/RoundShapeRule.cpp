#include "core/RoundShapeRule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CountPlane.h"
#include "core/ImageCoordinates.h"

namespace tkv::roundshapes {

namespace {

// floor(v) held within [lo, hi].
std::int32_t FloorWithin(double v, std::int32_t lo, std::int32_t hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<std::int32_t>(std::floor(v));
}

// The pixels x of a row for which inside(x) holds, an interval near the open
// interval (a, b) worked out in floating point: its ends are settled by the
// predicate itself, one pixel at a time. False when it is empty.
template <typename Inside>
bool RowRange(double a, double b, Inside inside, std::int32_t& x0, std::int32_t& x1) {
  x0 = std::max(FloorWithin(a, 0, PlaneWidth + 1), 1);
  x1 = std::min(FloorWithin(b, 0, PlaneWidth + 1) + 1, PlaneWidth);
  if (x0 > PlaneWidth || x1 < 1) return false;
  if (inside(x0)) {
    while (x0 > 1 && inside(x0 - 1)) --x0;
  } else {
    do ++x0;
    while (x0 <= x1 && !inside(x0));
  }
  if (x0 > x1) return false;
  if (inside(x1)) {
    while (x1 < PlaneWidth && inside(x1 + 1)) ++x1;
  } else {
    do --x1;
    while (x1 > x0 && !inside(x1));
  }
  return x0 <= x1;
}

// Visits the image rows y from `top` down to `bottom` (clipped to the image)
// as plane rows: row(planeRow, dy) with dy = y - yc.
template <typename Row>
void ForEachRow(double yc, double top, double bottom, Row row) {
  const std::int32_t highest = FloorWithin(top, 0, PlaneHeight);
  const std::int32_t lowest = std::max(FloorWithin(bottom, 0, PlaneHeight), 1);
  for (std::int32_t y = highest; y >= lowest; --y)
    row(PlaneRowOfImageY(y), static_cast<double>(y) - yc);
}

// The half-width of a circle of squared radius rr at dy from its centre.
double HalfWidth(double rr, double dyy) {
  return std::sqrt(std::max(rr - dyy, 0.0));
}

bool CircleRow(const CircleShape& circle, double dy, std::int32_t& x0, std::int32_t& x1) {
  const double rr = circle.Radius * circle.Radius, dyy = dy * dy;
  const double xc = circle.Centre.X, s = HalfWidth(rr, dyy);
  return RowRange(
      xc - s, xc + s,
      [&](std::int32_t x) {
        const double dx = x - xc;
        return dx * dx + dyy < rr;
      },
      x0, x1);
}

// An ellipse's turned frame: u = dy sin + dx cos along its first axis,
// v = dy cos - dx sin across, inside when u^2 / a^2 + v^2 / b^2 < 1.
struct EllipseFrame {
  explicit EllipseFrame(const EllipseShape& e)
      : Cos(std::cos(e.Angle * (std::numbers::pi / 180))),
        Sin(std::sin(e.Angle * (std::numbers::pi / 180))),
        InverseA2(1.0 / (e.RadiusX * e.RadiusX)),
        InverseB2(1.0 / (e.RadiusY * e.RadiusY)) {}

  bool Inside(double dx, double dy) const {
    const double u = dy * Sin + dx * Cos, v = dy * Cos - dx * Sin;
    return u * u * InverseA2 + v * v * InverseB2 < 1.0;
  }

  double Cos, Sin, InverseA2, InverseB2;
};

}  // namespace

bool Contains(const CircleShape& circle, double x, double y) {
  const double dx = x - circle.Centre.X, dy = y - circle.Centre.Y;
  return dx * dx + dy * dy < circle.Radius * circle.Radius;
}

bool Contains(const EllipseShape& ellipse, double x, double y) {
  return EllipseFrame(ellipse).Inside(x - ellipse.Centre.X, y - ellipse.Centre.Y);
}

bool Contains(const AnnulusShape& annulus, double x, double y) {
  return Contains(CircleShape{annulus.Centre, annulus.Outer}, x, y) &&
         !Contains(CircleShape{annulus.Centre, annulus.Inner}, x, y);
}

void AppendSpans(const CircleShape& circle, PixelSpans& spans) {
  const double yc = circle.Centre.Y, r = circle.Radius;
  ForEachRow(yc, yc + r + 1, yc - r - 1, [&](std::int32_t row, double dy) {
    std::int32_t x0 = 0, x1 = 0;
    if (CircleRow(circle, dy, x0, x1)) spans.push_back({row, x0, x1});
  });
}

void AppendSpans(const EllipseShape& ellipse, PixelSpans& spans) {
  const EllipseFrame frame(ellipse);
  const double a = ellipse.RadiusX, b = ellipse.RadiusY, xc = ellipse.Centre.X;
  const double yc = ellipse.Centre.Y;
  // Half the height of the turned ellipse, and per row the quadratic in dx
  // A dx^2 + B dx + C < 1 whose roots bound the row (their ends are
  // settled by the predicate).
  const double halfHeight = std::hypot(a * frame.Sin, b * frame.Cos);
  const double quadratic =
      frame.Cos * frame.Cos * frame.InverseA2 + frame.Sin * frame.Sin * frame.InverseB2;
  const double mixed = 2 * frame.Cos * frame.Sin * (frame.InverseA2 - frame.InverseB2);
  const double constant =
      frame.Sin * frame.Sin * frame.InverseA2 + frame.Cos * frame.Cos * frame.InverseB2;
  ForEachRow(yc, yc + halfHeight + 1, yc - halfHeight - 1, [&](std::int32_t row, double dy) {
    const double linear = mixed * dy, rest = constant * dy * dy - 1;
    const double discriminant = linear * linear - 4 * quadratic * rest;
    // Without a root the row's nearest pixels to the vertex are looked at.
    double left = -linear / (2 * quadratic), right = left;
    if (discriminant >= 0) {
      const double root = std::sqrt(discriminant);
      left = (-linear - root) / (2 * quadratic);
      right = (-linear + root) / (2 * quadratic);
    }
    std::int32_t x0 = 0, x1 = 0;
    const auto inside = [&](std::int32_t x) { return frame.Inside(x - xc, dy); };
    if (RowRange(xc + left, xc + right, inside, x0, x1)) spans.push_back({row, x0, x1});
  });
}

void AppendSpans(const AnnulusShape& annulus, PixelSpans& spans) {
  const CircleShape outer{annulus.Centre, annulus.Outer}, inner{annulus.Centre, annulus.Inner};
  const double yc = annulus.Centre.Y, r = annulus.Outer;
  ForEachRow(yc, yc + r + 1, yc - r - 1, [&](std::int32_t row, double dy) {
    std::int32_t x0 = 0, x1 = 0, hole0 = 0, hole1 = 0;
    if (!CircleRow(outer, dy, x0, x1)) return;
    if (!CircleRow(inner, dy, hole0, hole1) || hole1 < x0 || hole0 > x1) {
      spans.push_back({row, x0, x1});
      return;
    }
    if (hole0 > x0) spans.push_back({row, x0, hole0 - 1});
    if (hole1 < x1) spans.push_back({row, hole1 + 1, x1});
  });
}

}  // namespace tkv::roundshapes
