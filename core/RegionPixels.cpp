#include "core/RegionPixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "core/ImageCoordinates.h"
#include "core/LineSampling.h"
#include "core/PolygonRule.h"
#include "core/RoundShapeRule.h"
#include "core/WorkInterruption.h"

namespace tkv {

namespace {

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

// A corner worked out to the nearest multiple of 2^-24 of a pixel. The same
// corner worked out from two boxes' centres differs in the last bits (a few
// 2^-40 at the image's scale, 2^-30 at the largest coordinates); rounded to
// this grid, a corner that lies on it (a pixel centre, a pixel edge, any
// multiple of a quarter pixel) comes out the same from both, so boxes side by
// side share their edge exactly. The grid is far below anything a pixel rule
// can see: it moves a corner by at most 3e-8 of a pixel.
double OnCornerGrid(double v) {
  constexpr double Scale = 16777216.0;  // 2^24: multiplying and dividing by it is exact
  return std::nearbyint(v * Scale) / Scale;
}

std::array<ImagePoint, 4> BoxCorners(const BoxShape& box) {
  double c = 0, s = 0;
  TurnOf(box.Angle, c, s);
  const double w = box.Width / 2, h = box.Height / 2;
  std::array<ImagePoint, 4> corners;
  const std::pair<double, double> offsets[] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [dx, dy] = offsets[i];
    corners[i] = {OnCornerGrid(box.Centre.X + (dx * c - dy * s)),
                  OnCornerGrid(box.Centre.Y + (dx * s + dy * c))};
  }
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

// A box's corners or a polygon's vertices in plane rows (ImageCoordinates.h),
// where the half-open rule is worked out.
std::vector<ImagePoint> OutlineInPlaneRows(const Shape& shape) {
  std::vector<ImagePoint> outline = ShapeOutline(shape);
  for (ImagePoint& vertex : outline) vertex.Y = PlaneRowOfImageY(vertex.Y);
  return outline;
}

void AppendPolygonSpans(std::span<const ImagePoint> vertices, PixelSpans& spans) {
  polygonrule::ForEachSpan(vertices, [&spans](std::int32_t y, std::int32_t x0, std::int32_t x1) {
    spans.push_back({y, x0, x1});
  });
}

// The point test on vertices in image coordinates, mirrored one at a time
// (no copy of a polygon of a million vertices for each look of the mouse).
bool OutlineContains(std::span<const ImagePoint> vertices, double x, double y) {
  return polygonrule::ContainsPoint(
      vertices.size(),
      [&](std::size_t i) {
        return ImagePoint{vertices[i].X, PlaneRowOfImageY(vertices[i].Y)};
      },
      x, PlaneRowOfImageY(y));
}

// The pixel a point falls on, by the half-open rule: x - 0.5 <= x' < x + 0.5
// and, in plane rows, row - 0.5 <= row' < row + 0.5 (y - 0.5 < y' <= y + 0.5).
// Worked out as whole doubles, so far-off points come to no harm.
struct PixelUnder {
  PixelUnder(double x, double y) : X(std::floor(x + 0.5)), Y(std::ceil(y - 0.5)) {}
  bool OnImage() const { return X >= 1 && X <= PlaneWidth && Y >= 1 && Y <= PlaneHeight; }
  double X, Y;  // image coordinates
};

// The pixels sampled along a line, each once: marked on a grid of bits, one
// plane row of [first, last] per 10 words, then read off as runs.
class PixelBits {
 public:
  PixelBits(std::int32_t first, std::int32_t last)
      : first_(first),
        last_(last),
        words_(WordsPerRow * static_cast<std::size_t>(std::max(last - first + 1, 0)), 0) {}

  void Set(std::int32_t x, std::int32_t row) {
    const std::size_t bit = static_cast<std::size_t>(x - 1);
    words_[static_cast<std::size_t>(row - first_) * WordsPerRow + bit / 64] |= std::uint64_t{1}
                                                                               << (bit % 64);
  }

  void AppendSpans(PixelSpans& spans) const {
    for (std::int32_t row = first_; row <= last_; ++row) {
      const std::uint64_t* words =
          words_.data() + static_cast<std::size_t>(row - first_) * WordsPerRow;
      std::int32_t x = 0;  // bit x is pixel x + 1
      while (x < PlaneWidth) {
        const std::uint64_t bits = words[x / 64] >> (x % 64);
        if (bits == 0) {
          x = (x / 64 + 1) * 64;
          continue;
        }
        x += std::countr_zero(bits);
        const std::int32_t start = x;
        for (;;) {  // the run of ones, across words
          const int left = 64 - x % 64;
          const int ones = std::countr_zero(~(words[x / 64] >> (x % 64)));
          x += ones;
          if (ones < left || x >= PlaneWidth) break;
        }
        spans.push_back({row, start + 1, x});
      }
    }
  }

 private:
  static constexpr std::size_t WordsPerRow = PlaneWidth / 64;
  std::int32_t first_, last_;
  std::vector<std::uint64_t> words_;
};

void AppendLineSpans(const LineShape& line, PixelSpans& spans) {
  const LineSampling sampling(line);
  if (sampling.Across() == 0) return;
  const auto [first, last] = sampling.PlaneRowsReached();
  if (first > last) return;
  PixelBits bits(first, last);
  for (std::int64_t k = 0; k < sampling.Steps(); ++k)
    sampling.ForEachPixelOfStep(k, [&](std::int32_t x, std::int32_t row) { bits.Set(x, row); });
  bits.AppendSpans(spans);
}

void AppendPointSpans(const PointShape& point, PixelSpans& spans) {
  const PixelUnder pixel(point.Centre.X, point.Centre.Y);
  if (!pixel.OnImage()) return;
  const auto x = static_cast<std::int32_t>(pixel.X);
  spans.push_back({PlaneRowOfImageY(static_cast<std::int32_t>(pixel.Y)), x, x});
}

}  // namespace

std::vector<ImagePoint> ShapeOutline(const Shape& shape) {
  switch (static_cast<ShapeKind>(shape.index())) {
    case ShapeKind::Box: {
      const std::array<ImagePoint, 4> corners = BoxCorners(std::get<BoxShape>(shape));
      return {corners.begin(), corners.end()};
    }
    case ShapeKind::Polygon:
      return std::get<PolygonShape>(shape).Vertices;
    case ShapeKind::Line:
      return LineCorners(std::get<LineShape>(shape));
    default:
      return {};
  }
}

void AppendShapeSpans(const Shape& shape, PixelSpans& spans) {
  const std::size_t before = spans.size();
  switch (static_cast<ShapeKind>(shape.index())) {
    case ShapeKind::Box:
    case ShapeKind::Polygon:
      AppendPolygonSpans(OutlineInPlaneRows(shape), spans);
      break;
    case ShapeKind::Circle:
      roundshapes::AppendSpans(std::get<CircleShape>(shape), spans);
      break;
    case ShapeKind::Ellipse:
      roundshapes::AppendSpans(std::get<EllipseShape>(shape), spans);
      break;
    case ShapeKind::Annulus:
      roundshapes::AppendSpans(std::get<AnnulusShape>(shape), spans);
      break;
    case ShapeKind::Line:
      AppendLineSpans(std::get<LineShape>(shape), spans);
      break;
    case ShapeKind::Point:
      AppendPointSpans(std::get<PointShape>(shape), spans);
      break;
  }
  NoteWork(static_cast<std::int64_t>(spans.size() - before) + 16);
}

PixelSpans ShapeSpans(const Shape& shape) {
  PixelSpans spans;
  AppendShapeSpans(shape, spans);
  return spans;
}

bool ShapeContainsPoint(const Shape& shape, double x, double y) {
  switch (static_cast<ShapeKind>(shape.index())) {
    case ShapeKind::Box:
      return OutlineContains(BoxCorners(std::get<BoxShape>(shape)), x, y);
    case ShapeKind::Polygon:
      return OutlineContains(std::get<PolygonShape>(shape).Vertices, x, y);
    case ShapeKind::Circle:
      return roundshapes::Contains(std::get<CircleShape>(shape), x, y);
    case ShapeKind::Ellipse:
      return roundshapes::Contains(std::get<EllipseShape>(shape), x, y);
    case ShapeKind::Annulus:
      return roundshapes::Contains(std::get<AnnulusShape>(shape), x, y);
    case ShapeKind::Line: {
      const PixelUnder pixel(x, y);
      if (!(std::fabs(pixel.X) < 1e15 && std::fabs(pixel.Y) < 1e15)) return false;
      return LineSampling(std::get<LineShape>(shape))
          .SamplesPixel(static_cast<std::int64_t>(pixel.X),
                        static_cast<std::int64_t>(ImageYOfPlaneRow(pixel.Y)));
    }
    case ShapeKind::Point: {
      const PointShape& point = std::get<PointShape>(shape);
      const PixelUnder held(point.Centre.X, point.Centre.Y), asked(x, y);
      return held.X == asked.X && held.Y == asked.Y;
    }
  }
  return false;
}

std::int64_t EstimatedPixelWork(const Shape& shape) {
  if (const auto* line = std::get_if<LineShape>(&shape)) {
    // Samples across beyond the image's diagonal are skipped unlooked at.
    const LineSampling sampling(*line);
    return sampling.Steps() * (std::min<std::int64_t>(sampling.Across(), 800) + 8);
  }
  // The bounding box, clipped to the image.
  double left = 0, right = 0, bottom = 0, top = 0;
  const auto around = [&](const ImagePoint& centre, double reach) {
    left = centre.X - reach, right = centre.X + reach;
    bottom = centre.Y - reach, top = centre.Y + reach;
  };
  std::int64_t vertices = 0;
  switch (static_cast<ShapeKind>(shape.index())) {
    case ShapeKind::Circle:
      around(std::get<CircleShape>(shape).Centre, std::get<CircleShape>(shape).Radius);
      break;
    case ShapeKind::Ellipse: {
      const EllipseShape& e = std::get<EllipseShape>(shape);
      around(e.Centre, std::max(e.RadiusX, e.RadiusY));
      break;
    }
    case ShapeKind::Annulus:
      around(std::get<AnnulusShape>(shape).Centre, std::get<AnnulusShape>(shape).Outer);
      break;
    case ShapeKind::Point:
      return 1;
    default: {  // a box or a polygon: its outline
      const std::vector<ImagePoint> outline = ShapeOutline(shape);
      if (outline.empty()) return 1;
      vertices = static_cast<std::int64_t>(outline.size());
      left = right = outline[0].X, bottom = top = outline[0].Y;
      for (const ImagePoint& p : outline) {
        left = std::min(left, p.X), right = std::max(right, p.X);
        bottom = std::min(bottom, p.Y), top = std::max(top, p.Y);
      }
    }
  }
  const double columns = std::clamp(std::min(right, 640.5) - std::max(left, 0.5), 0.0, 640.0);
  const double rows = std::clamp(std::min(top, 480.5) - std::max(bottom, 0.5), 0.0, 480.0);
  return static_cast<std::int64_t>(columns * rows + rows * static_cast<double>(vertices + 1)) + 1;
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
  MarkSpans(spans, mask.data(), std::uint8_t{1});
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

void PixelUnion::Add(std::span<const PixelSpan> spans) {
  if (mask_.empty()) mask_.assign(PlaneSize, 0);
  MarkSpans(spans, mask_.data(), std::uint8_t{1});
}

PixelSpans PixelUnion::Spans() const {
  return MaskSpans(mask_);
}

PixelSpans UnionOfSpans(std::span<const PixelSpans> lists) {
  PixelUnion all;
  for (const PixelSpans& list : lists) all.Add(list);
  return all.Spans();
}

PixelSpans SpansWithout(std::span<const PixelSpan> spans, std::span<const PixelSpan> removed) {
  PixelSpans kept;
  std::size_t r = 0;
  for (PixelSpan span : spans) {
    // Both lists run in order: skip what lies wholly before this span.
    while (r < removed.size() &&
           (removed[r].Y < span.Y || (removed[r].Y == span.Y && removed[r].X1 < span.X0)))
      ++r;
    for (std::size_t i = r; i < removed.size() && removed[i].Y == span.Y &&
                            removed[i].X0 <= span.X1 && span.X0 <= span.X1;
         ++i) {
      if (removed[i].X0 > span.X0) kept.push_back({span.Y, span.X0, removed[i].X0 - 1});
      span.X0 = std::max(span.X0, removed[i].X1 + 1);
    }
    if (span.X0 <= span.X1) kept.push_back(span);
  }
  return kept;
}

}  // namespace tkv
