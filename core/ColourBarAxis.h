#pragma once

#include <cstdint>
#include <vector>

#include "core/DisplayScale.h"
#include "core/ViewSettings.h"

namespace tkv {

// What a colour bar shows of a view's display rule, so that the bar tells
// the truth about the picture: the counts from Ends.Low (the bar's bottom
// end) to Ends.High (its top end), each drawn in the very colour the view
// gives that count, placed along the bar by the scale's curve; the colour
// of a count of 0 is shown apart (an empty pixel is what most of a photon
// image holds).
struct ColourBarAxis {
  CountRange Ends{0, 1};
  ScaleKind Curve = ScaleKind::Linear;

  friend bool operator==(const ColourBarAxis&, const ColourBarAxis&) = default;
};

// The bar of a view: for the shifter rule, the counts 1 up to the first its
// shifter draws at full brightness (SaturationCount), linearly, as the rule
// grows; for a stretching scale, its range (`range`, from ScaleRange) along
// its curve.
ColourBarAxis BarAxisOf(const DisplayScale& scale, const ViewSettings& settings, CountRange range);

// The count shown at `position` along the bar (0 at the bottom end, 1 at the
// top; clamped to 0..1): the curve's inverse, rounded to the nearest count.
// Position 0 gives Ends.Low and position 1 Ends.High exactly.
std::uint16_t CountAtBarPosition(const ColourBarAxis& axis, double position);

// Where `count` lies along the bar: the curve of (count - Low) / (High -
// Low), clamped to 0..1.
double BarPositionOfCount(const ColourBarAxis& axis, double count);

// The counts the bar labels, from the bottom up: always its two ends, and
// up to `between` (at least 1) round counts between them (1, 2 or 5 times a
// power of ten apart; on a log or asinh bar, the powers of ten, then their
// fives and doubles) that stay at least half of 1 / between of the bar from
// each other and from the ends. One label when the ends are equal.
std::vector<std::uint16_t> ColourBarLabels(const ColourBarAxis& axis, int between);

}  // namespace tkv
