/*
 * Converts between counts and positions along a colour bar, and picks the counts to label.
 * BarAxisOf settles the ends and the curve, and the other functions work from that axis alone.
 * Counts become positions through ScaleCurve, which also shapes the picture's levels, and
 * positions become counts through InverseCurve. Labels are spaced by position, not by count, so a
 * curved bar does not crowd them.
 */
#include "core/ColourBarAxis.h"

#include <algorithm>
#include <cmath>

#include "core/Histogram.h"
#include "core/RoundTicks.h"

namespace tkv {

namespace {

// The inverse of ScaleCurve: the fraction of the range a position shows.
double InverseCurve(ScaleKind kind, double position) {
  switch (kind) {
    case ScaleKind::SquareRoot:
      return position * position;
    case ScaleKind::Logarithmic:
      // ScaleCurve's log10(1 + 1000 t) / log10(1001) solved for t: position 0.5 gives (31.64 - 1)
      // / 1000, about 0.031 of the range.
      return (std::pow(1001.0, position) - 1) / 1000;
    case ScaleKind::Asinh:
      return std::sinh(position * std::asinh(10.0)) / 10;
    case ScaleKind::Shifter:
    case ScaleKind::Linear:
    default:
      return position;
  }
}

bool IsLogLike(ScaleKind kind) {
  return kind == ScaleKind::Logarithmic || kind == ScaleKind::Asinh;
}

// Round counts strictly between the ends, the roundest first.
std::vector<double> Candidates(const ColourBarAxis& axis, int between) {
  const double low = axis.Ends.Low, high = axis.Ends.High;
  std::vector<double> candidates;
  if (IsLogLike(axis.Curve)) {
    // The mantissa is the outer loop because ColourBarLabels takes candidates in order: for
    // 0..1000 they come as 1, 10, 100, then 5, 50, 500, then 2, 20, 200.
    for (const double mantissa : {1.0, 5.0, 2.0})
      for (double decade = 1; decade <= 65535; decade *= 10)
        if (const double c = mantissa * decade; c > low && c < high) candidates.push_back(c);
  } else {
    for (const double c : RoundTicks(low, high, between, 1))
      if (c > low && c < high) candidates.push_back(c);
  }
  return candidates;
}

}  // namespace

ColourBarAxis BarAxisOf(const DisplayScale& scale, const ViewSettings& settings, CountRange range) {
  if (scale.IsShifterRule()) return {{1, SaturationCount(settings.Shifter)}, ScaleKind::Linear};
  return {range, scale.Kind};
}

std::uint16_t CountAtBarPosition(const ColourBarAxis& axis, double position) {
  // Written as a negation so that a NaN position also gives the low end and does not reach the
  // cast below.
  if (!(position > 0)) return axis.Ends.Low;
  if (position >= 1) return axis.Ends.High;
  const double span = double(axis.Ends.High) - axis.Ends.Low;
  const double count = axis.Ends.Low + std::round(InverseCurve(axis.Curve, position) * span);
  return static_cast<std::uint16_t>(std::clamp<double>(count, axis.Ends.Low, axis.Ends.High));
}

double BarPositionOfCount(const ColourBarAxis& axis, double count) {
  const double span = double(axis.Ends.High) - axis.Ends.Low;
  // Equal ends would divide by zero below.
  if (!(span > 0)) return 0;
  const double fraction = std::clamp((count - axis.Ends.Low) / span, 0.0, 1.0);
  return std::clamp(ScaleCurve(axis.Curve, fraction), 0.0, 1.0);
}

std::vector<std::uint16_t> ColourBarLabels(const ColourBarAxis& axis, int between) {
  between = std::max(between, 1);
  std::vector<double> chosen = {double(axis.Ends.Low), double(axis.Ends.High)};
  if (axis.Ends.High > axis.Ends.Low) {
    // With between = 4, labels stay at least 0.125 of the bar apart.
    const double gap = 0.5 / between;
    for (const double c : Candidates(axis, between)) {
      // The two ends are already in chosen, hence the + 2.
      if (static_cast<int>(chosen.size()) >= between + 2) break;
      const double at = BarPositionOfCount(axis, c);
      const bool room = std::all_of(chosen.begin(), chosen.end(), [&](double other) {
        return std::abs(BarPositionOfCount(axis, other) - at) >= gap;
      });
      if (room) chosen.push_back(c);
    }
  } else {
    chosen.pop_back();
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<std::uint16_t> labels;
  for (const double c : chosen) labels.push_back(static_cast<std::uint16_t>(c));
  return labels;
}

}  // namespace tkv
