#include "core/RegionPixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/CountPlane.h"
#include "core/ImageCoordinates.h"
#include "core/PolygonRule.h"

namespace tkv {

namespace {

using polygonrule::CeilWithin;

// The cosine and sine of an angle in degrees, exact for the quarter turns so
// that a box turned by 90 degrees holds exactly the pixels of the unturned
// box with width and height exchanged.
void TurnOf(double degrees, double& cosine, double& sine) {
  double turn = std::fmod(degrees, 360.0);
  if (turn < 0) turn += 360.0;
  if (turn == 0) {
    cosine = 1, sine = 0;
  } else if (turn == 90) {
    cosine = 0, sine = 1;
  } else if (turn == 180) {
    cosine = -1, sine = 0;
  } else if (turn == 270) {
    cosine = 0, sine = -1;
  } else {
    const double radians = turn * std::numbers::pi / 180.0;
    cosine = std::cos(radians), sine = std::sin(radians);
  }
}

std::vector<ImagePoint> BoxCorners(const BoxShape& box) {
  double c = 0, s = 0;
  TurnOf(box.Angle, c, s);
  const double w = box.Width / 2, h = box.Height / 2;
  std::vector<ImagePoint> corners;
  corners.reserve(4);
  const std::pair<double, double> offsets[] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
  for (const auto& [dx, dy] : offsets)
    corners.push_back({box.Centre.X + (dx * c - dy * s), box.Centre.Y + (dx * s + dy * c)});
  return corners;
}

std::vector<ImagePoint> LineCorners(const LineShape& line) {
  const double dx = line.End.X - line.Start.X, dy = line.End.Y - line.Start.Y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return {};
  const double ux = dx / length, uy = dy / length;  // along the line
  const double ax = line.Start.X - ux / 2, ay = line.Start.Y - uy / 2;
  const double bx = line.End.X + ux / 2, by = line.End.Y + uy / 2;
  const double half = line.Width / 2;
  const double vx = -uy * half, vy = ux * half;  // across it
  return {{ax - vx, ay - vy}, {bx - vx, by - vy}, {bx + vx, by + vy}, {ax + vx, ay + vy}};
}

// The one place a circle's rows and spans are decided: the half-open interval
// [a, b) of x it holds at height y, if any.
bool CircleInterval(const CircleShape& circle, double y, double& a, double& b) {
  const double r = circle.Radius, dy = y - circle.Centre.Y;
  if (!(circle.Centre.Y - r <= y && y < circle.Centre.Y + r)) return false;
  const double s = std::sqrt(std::max(0.0, r * r - dy * dy));
  a = circle.Centre.X - s;
  b = circle.Centre.X + s;
  return true;
}

// Appends the pixels of row y with a <= x < b.
void AppendInterval(std::int32_t y, double a, double b, PixelSpans& spans) {
  const std::int32_t x0 = CeilWithin(a, 1, PlaneWidth + 1);
  const std::int32_t x1 = CeilWithin(b, 1, PlaneWidth + 1) - 1;
  if (x1 >= x0) spans.push_back({y, x0, x1});
}

void AppendCircleSpans(const CircleShape& circle, PixelSpans& spans) {
  const std::int32_t end = CeilWithin(circle.Centre.Y + circle.Radius, 1, PlaneHeight + 1);
  for (std::int32_t y = CeilWithin(circle.Centre.Y - circle.Radius, 1, PlaneHeight + 1); y < end;
       ++y) {
    double a = 0, b = 0;
    if (CircleInterval(circle, y, a, b)) AppendInterval(y, a, b, spans);
  }
}

}  // namespace

std::vector<ImagePoint> ShapeOutline(const Shape& shape) {
  switch (static_cast<ShapeKind>(shape.index())) {
    case ShapeKind::Box:
      return BoxCorners(std::get<BoxShape>(shape));
    case ShapeKind::Polygon:
      return std::get<PolygonShape>(shape).Vertices;
    case ShapeKind::Line:
      return LineCorners(std::get<LineShape>(shape));
    default:
      return {};
  }
}

namespace {

// The shape in plane rows (ImageCoordinates.h), where the pixel rule is
// worked out: a circle by its mirrored centre, the shapes with an outline as
// the polygon of their mirrored corners.
Shape InPlaneRows(const Shape& shape) {
  if (const auto* circle = std::get_if<CircleShape>(&shape)) {
    CircleShape mirrored = *circle;
    mirrored.Centre.Y = PlaneRowOfImageY(mirrored.Centre.Y);
    return mirrored;
  }
  std::vector<ImagePoint> outline = ShapeOutline(shape);
  for (ImagePoint& vertex : outline) vertex.Y = PlaneRowOfImageY(vertex.Y);
  return PolygonShape{std::move(outline)};
}

void AppendSpansInRows(const Shape& shape, PixelSpans& spans) {
  if (const auto* circle = std::get_if<CircleShape>(&shape))
    AppendCircleSpans(*circle, spans);
  else
    AppendPolygonSpans(std::get<PolygonShape>(shape).Vertices, spans);
}

bool ContainsInRows(const Shape& shape, double x, double row) {
  if (const auto* circle = std::get_if<CircleShape>(&shape)) {
    double a = 0, b = 0;
    return CircleInterval(*circle, row, a, b) && a <= x && x < b;
  }
  const std::vector<ImagePoint>& outline = std::get<PolygonShape>(shape).Vertices;
  std::vector<polygonrule::Edge> edges(outline.size());
  std::vector<double> crossings(outline.size());
  const std::size_t n = polygonrule::EdgesOf(outline, edges.data());
  const std::size_t count = polygonrule::Crossings(edges.data(), n, row, crossings.data());
  for (std::size_t i = 0; i + 1 < count; i += 2)
    if (crossings[i] <= x && x < crossings[i + 1]) return true;
  return false;
}

}  // namespace

void AppendPolygonSpans(std::span<const ImagePoint> vertices, PixelSpans& spans) {
  polygonrule::ForEachSpan(vertices, [&spans](std::int32_t y, std::int32_t x0, std::int32_t x1) {
    spans.push_back({y, x0, x1});
  });
}

void AppendShapeSpans(const Shape& shape, PixelSpans& spans) {
  AppendSpansInRows(InPlaneRows(shape), spans);
}

PixelSpans ShapeSpans(const Shape& shape) {
  PixelSpans spans;
  AppendShapeSpans(shape, spans);
  return spans;
}

bool ShapeContainsPoint(const Shape& shape, double x, double y) {
  return ContainsInRows(InPlaneRows(shape), x, PlaneRowOfImageY(y));
}

bool ShapeHoldsPixel(const Shape& shape, int x, int y) {
  return x >= 1 && x <= PlaneWidth && y >= 1 && y <= PlaneHeight && ShapeContainsPoint(shape, x, y);
}

std::int64_t PixelCount(std::span<const PixelSpan> spans) {
  std::int64_t count = 0;
  for (const PixelSpan& span : spans) count += span.X1 - span.X0 + 1;
  return count;
}

std::vector<std::uint8_t> SpanMask(std::span<const PixelSpan> spans) {
  std::vector<std::uint8_t> mask(PlaneSize, 0);
  for (const PixelSpan& span : spans)
    std::fill(mask.begin() + CountPlane::IndexOf(span.X0, span.Y),
              mask.begin() + CountPlane::IndexOf(span.X1, span.Y) + 1, std::uint8_t{1});
  return mask;
}

PixelSpans MaskSpans(std::span<const std::uint8_t> mask) {
  PixelSpans spans;
  if (mask.size() < static_cast<std::size_t>(PlaneSize)) return spans;
  for (std::int32_t y = 1; y <= PlaneHeight; ++y) {
    const std::uint8_t* row = mask.data() + CountPlane::IndexOf(1, y);
    for (std::int32_t x = 1; x <= PlaneWidth; ++x) {
      if (!row[x - 1]) continue;
      const std::int32_t start = x;
      while (x < PlaneWidth && row[x]) ++x;  // row[x] is pixel x + 1
      spans.push_back({y, start, x});
    }
  }
  return spans;
}

PixelSpans UnionOfSpans(std::span<const PixelSpans> lists) {
  PixelSpans all;
  for (const PixelSpans& list : lists) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end(), [](const PixelSpan& a, const PixelSpan& b) {
    return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0;
  });
  PixelSpans merged;
  for (const PixelSpan& span : all) {
    if (!merged.empty() && merged.back().Y == span.Y && span.X0 <= merged.back().X1 + 1)
      merged.back().X1 = std::max(merged.back().X1, span.X1);
    else
      merged.push_back(span);
  }
  return merged;
}

}  // namespace tkv
