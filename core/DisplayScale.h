#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Rendering.h"
#include "core/ViewSettings.h"

namespace tkv {

// How counts are spread over the 256 levels of a picture. Shifter is the
// view's own rule (its shifter, background and colour); the others stretch
// the counts between a low and a high count through a curve and colour the
// levels by a colour map.
enum class ScaleKind : std::uint8_t { Shifter, Linear, SquareRoot, Logarithmic, Asinh };

enum class ColourMap : std::uint8_t { Grey, Heat, Viridis };

// Where the low and high counts of a stretching scale come from: 0 and the
// largest count of the plane, the 0.5 % and 99.5 % points of its non-zero
// counts, typed by the user, or SinglePhoton: the plane's lowest non-zero
// count and the 99.5 % point, drawn so that the lowest count stands clearly
// apart from the background (see SinglePhotonLevel).
enum class ScaleLimits : std::uint8_t { Full, Percentile, Typed, SinglePhoton };

// The level at which the SinglePhoton range draws its lowest count: a third
// of the way up the colour map, where empty pixels stay at level 0. In
// photon counting most of the signal is single photons; drawn at the bottom
// of the map they would look like the background.
inline constexpr int SinglePhotonLevel = 85;

struct DisplayScale {
  ScaleKind Kind = ScaleKind::Shifter;
  ColourMap Map = ColourMap::Grey;
  ScaleLimits Limits = ScaleLimits::Full;
  std::uint16_t TypedLow = 0;
  std::uint16_t TypedHigh = 65535;

  bool IsShifterRule() const { return Kind == ScaleKind::Shifter; }
  friend bool operator==(const DisplayScale&, const DisplayScale&) = default;
};

// The counts a stretching scale maps to the first and the last level; always
// Low < High.
struct CountRange {
  std::uint16_t Low;
  std::uint16_t High;
  friend bool operator==(const CountRange&, const CountRange&) = default;
};

// The range of `scale` over `size` counts. Percentile takes the non-zero
// counts sorted, the one at rank floor(0.005 (n - 1)) as Low and at rank
// ceil(0.995 (n - 1)) as High (0 and 1 for a plane without photons).
// SinglePhoton takes the smallest non-zero count as Low and the same High
// (1 and 2 for a plane without photons). A range that would be empty is
// widened to one count above Low (below High at the top end).
CountRange ScaleRange(const DisplayScale& scale, const std::uint16_t* counts, std::size_t size);

// The curve of a stretching scale, from 0..1 to 0..1: linear t, sqrt(t),
// log10(1 + 1000 t) / log10(1001) and asinh(10 t) / asinh(10). Shifter is
// linear here.
double ScaleCurve(ScaleKind kind, double t);

// The colour of each of the 256 levels. Grey; heat from black through red and
// yellow to white (red 3L, green 3L - 255, blue 3L - 510, each within
// 0..255); viridis, matplotlib's perceptually uniform map.
DisplayRule::Palette ColourMapPalette(ColourMap map);

// The rule a view shows its counts by: ShifterRule(settings) for the shifter
// scale (pixel for pixel the view's own rule); otherwise a count c gets level
// 0 at or below the range's Low, 255 at or above its High, and
// round(255 * curve((c - Low) / (High - Low))) between, coloured by the map.
// The SinglePhoton range differs below High: level 0 below Low, and
// SinglePhotonLevel + round((255 - SinglePhotonLevel) * curve(...)) from Low
// up.
DisplayRule ScaledRule(const DisplayScale& scale, const ViewSettings& settings,
                       const std::uint16_t* counts, std::size_t size);

// Redraws every pixel of a 640 x 480 picture from the plane under `scale`
// (as RenderPlane does for the shifter scale) and gives the rule it drew by.
DisplayRule RenderPlaneScaled(const CountPlane& plane, const ViewSettings& settings,
                              const DisplayScale& scale, PictureRows picture);

// A short name of the scale for captions, e.g. "sqrt 3..250 viridis"; empty
// for the shifter scale.
std::string DescribeScale(const DisplayScale& scale, CountRange range);

}  // namespace tkv
