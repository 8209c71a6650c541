/*
 * Turns counts into a rule for drawing them: a table that gives each 16-bit count a level from 0
 * to 255, and a palette that gives each level a colour. ScaledRule gets the range of counts from
 * ScaleRange, fills the table through ScaleCurve and takes the colours from ColourMapPalette; the
 * shifter rule skips these steps. The range has to come first, since the levels are fractions of
 * it. RenderPlaneScaled does it all for one plane and returns the rule it drew with.
 */
#include "core/DisplayScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace tkv {

namespace {

// matplotlib's viridis (_cm_listed.py, released under CC0 by its authors
// van der Walt and Smith), each channel of its 256 entries times 255 and
// rounded; red, green, blue.
constexpr std::array<std::array<std::uint8_t, 3>, 256> kViridis = {{
    {68, 1, 84},    {68, 2, 86},    {69, 4, 87},    {69, 5, 89},    {70, 7, 90},    {70, 8, 92},
    {70, 10, 93},   {70, 11, 94},   {71, 13, 96},   {71, 14, 97},   {71, 16, 99},   {71, 17, 100},
    {71, 19, 101},  {72, 20, 103},  {72, 22, 104},  {72, 23, 105},  {72, 24, 106},  {72, 26, 108},
    {72, 27, 109},  {72, 28, 110},  {72, 29, 111},  {72, 31, 112},  {72, 32, 113},  {72, 33, 115},
    {72, 35, 116},  {72, 36, 117},  {72, 37, 118},  {72, 38, 119},  {72, 40, 120},  {72, 41, 121},
    {71, 42, 122},  {71, 44, 122},  {71, 45, 123},  {71, 46, 124},  {71, 47, 125},  {70, 48, 126},
    {70, 50, 126},  {70, 51, 127},  {70, 52, 128},  {69, 53, 129},  {69, 55, 129},  {69, 56, 130},
    {68, 57, 131},  {68, 58, 131},  {68, 59, 132},  {67, 61, 132},  {67, 62, 133},  {66, 63, 133},
    {66, 64, 134},  {66, 65, 134},  {65, 66, 135},  {65, 68, 135},  {64, 69, 136},  {64, 70, 136},
    {63, 71, 136},  {63, 72, 137},  {62, 73, 137},  {62, 74, 137},  {62, 76, 138},  {61, 77, 138},
    {61, 78, 138},  {60, 79, 138},  {60, 80, 139},  {59, 81, 139},  {59, 82, 139},  {58, 83, 139},
    {58, 84, 140},  {57, 85, 140},  {57, 86, 140},  {56, 88, 140},  {56, 89, 140},  {55, 90, 140},
    {55, 91, 141},  {54, 92, 141},  {54, 93, 141},  {53, 94, 141},  {53, 95, 141},  {52, 96, 141},
    {52, 97, 141},  {51, 98, 141},  {51, 99, 141},  {50, 100, 142}, {50, 101, 142}, {49, 102, 142},
    {49, 103, 142}, {49, 104, 142}, {48, 105, 142}, {48, 106, 142}, {47, 107, 142}, {47, 108, 142},
    {46, 109, 142}, {46, 110, 142}, {46, 111, 142}, {45, 112, 142}, {45, 113, 142}, {44, 113, 142},
    {44, 114, 142}, {44, 115, 142}, {43, 116, 142}, {43, 117, 142}, {42, 118, 142}, {42, 119, 142},
    {42, 120, 142}, {41, 121, 142}, {41, 122, 142}, {41, 123, 142}, {40, 124, 142}, {40, 125, 142},
    {39, 126, 142}, {39, 127, 142}, {39, 128, 142}, {38, 129, 142}, {38, 130, 142}, {38, 130, 142},
    {37, 131, 142}, {37, 132, 142}, {37, 133, 142}, {36, 134, 142}, {36, 135, 142}, {35, 136, 142},
    {35, 137, 142}, {35, 138, 141}, {34, 139, 141}, {34, 140, 141}, {34, 141, 141}, {33, 142, 141},
    {33, 143, 141}, {33, 144, 141}, {33, 145, 140}, {32, 146, 140}, {32, 146, 140}, {32, 147, 140},
    {31, 148, 140}, {31, 149, 139}, {31, 150, 139}, {31, 151, 139}, {31, 152, 139}, {31, 153, 138},
    {31, 154, 138}, {30, 155, 138}, {30, 156, 137}, {30, 157, 137}, {31, 158, 137}, {31, 159, 136},
    {31, 160, 136}, {31, 161, 136}, {31, 161, 135}, {31, 162, 135}, {32, 163, 134}, {32, 164, 134},
    {33, 165, 133}, {33, 166, 133}, {34, 167, 133}, {34, 168, 132}, {35, 169, 131}, {36, 170, 131},
    {37, 171, 130}, {37, 172, 130}, {38, 173, 129}, {39, 173, 129}, {40, 174, 128}, {41, 175, 127},
    {42, 176, 127}, {44, 177, 126}, {45, 178, 125}, {46, 179, 124}, {47, 180, 124}, {49, 181, 123},
    {50, 182, 122}, {52, 182, 121}, {53, 183, 121}, {55, 184, 120}, {56, 185, 119}, {58, 186, 118},
    {59, 187, 117}, {61, 188, 116}, {63, 188, 115}, {64, 189, 114}, {66, 190, 113}, {68, 191, 112},
    {70, 192, 111}, {72, 193, 110}, {74, 193, 109}, {76, 194, 108}, {78, 195, 107}, {80, 196, 106},
    {82, 197, 105}, {84, 197, 104}, {86, 198, 103}, {88, 199, 101}, {90, 200, 100}, {92, 200, 99},
    {94, 201, 98},  {96, 202, 96},  {99, 203, 95},  {101, 203, 94}, {103, 204, 92}, {105, 205, 91},
    {108, 205, 90}, {110, 206, 88}, {112, 207, 87}, {115, 208, 86}, {117, 208, 84}, {119, 209, 83},
    {122, 209, 81}, {124, 210, 80}, {127, 211, 78}, {129, 211, 77}, {132, 212, 75}, {134, 213, 73},
    {137, 213, 72}, {139, 214, 70}, {142, 214, 69}, {144, 215, 67}, {147, 215, 65}, {149, 216, 64},
    {152, 216, 62}, {155, 217, 60}, {157, 217, 59}, {160, 218, 57}, {162, 218, 55}, {165, 219, 54},
    {168, 219, 52}, {170, 220, 50}, {173, 220, 48}, {176, 221, 47}, {178, 221, 45}, {181, 222, 43},
    {184, 222, 41}, {186, 222, 40}, {189, 223, 38}, {192, 223, 37}, {194, 223, 35}, {197, 224, 33},
    {200, 224, 32}, {202, 225, 31}, {205, 225, 29}, {208, 225, 28}, {210, 226, 27}, {213, 226, 26},
    {216, 226, 25}, {218, 227, 25}, {221, 227, 24}, {223, 227, 24}, {226, 228, 24}, {229, 228, 25},
    {231, 228, 25}, {234, 229, 26}, {236, 229, 27}, {239, 229, 28}, {241, 229, 29}, {244, 230, 30},
    {246, 230, 32}, {248, 230, 33}, {251, 231, 35}, {253, 231, 37},
}};

// The heat ramps run from -510 to 765, and narrowing them without the clamp would wrap them to
// unrelated shades.
std::uint8_t Clamp255(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Makes sure that low is below high, since ScaledRule divides by the difference. Equal ends grow
// upwards, 7..7 to 7..8, but 65535 has no room above it and gives 65534..65535. A high end below
// the low one is dropped: 9..3 becomes 9..10.
CountRange Widened(int low, int high) {
  if (high <= low) {
    if (low >= 65535) {
      low = 65534;
      high = 65535;
    } else {
      high = low + 1;
    }
  }
  return {static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(high)};
}

// The ranges taken from the non-zero counts: the 0.5 % and 99.5 % points,
// or the lowest count and the 99.5 % point.
CountRange NonZeroRange(const std::uint16_t* counts, std::size_t size, bool fromLowest) {
  // One bin for each 16-bit value, so that a single walk upwards finds both ranks without sorting
  // the counts.
  std::vector<std::uint64_t> histogram(65536, 0);
  std::uint64_t nonZero = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // In a sparse image the zeros would otherwise outnumber the rest and pull the percentiles down
    // to 0.
    if (counts[i] == 0) continue;
    ++histogram[counts[i]];
    ++nonZero;
  }
  // Without this return, nonZero - 1 would wrap around in the ranks below.
  if (nonZero == 0) return fromLowest ? CountRange{1, 2} : CountRange{0, 1};
  // Integer ranks, so that no rounding of 0.005 or 0.995 moves them.
  const std::uint64_t lowRank = fromLowest ? 0 : 5 * (nonZero - 1) / 1000;
  // Ranks start at 0 among the sorted non-zero counts. The low one rounds down and the high one
  // up, so rounding only widens the range: 301 counts give 1.5 and 298.5, which become ranks 1 and
  // 299.
  const std::uint64_t highRank = (995 * (nonZero - 1) + 999) / 1000;
  int low = -1, high = -1;
  std::uint64_t seen = 0;  // counts below the current one
  // Once its bin is added, seen is how many non-zero counts are at most c, so the first c that
  // takes it above a rank is the count at that rank. The counts 3, 3, 8 have ranks 0 and 2: seen
  // is 2 at c = 3, which sets low, and 3 at c = 8, which sets high. The low rank is never above
  // the high one, so low is set by the time the loop ends.
  for (int c = 1; c < 65536 && high < 0; ++c) {
    seen += histogram[c];
    if (low < 0 && seen > lowRank) low = c;
    if (seen > highRank) high = c;
  }
  return Widened(low, high);
}

}  // namespace

CountRange ScaleRange(const DisplayScale& scale, const std::uint16_t* counts, std::size_t size) {
  switch (scale.Limits) {
    case ScaleLimits::Percentile:
      return NonZeroRange(counts, size, false);
    case ScaleLimits::SinglePhoton:
      return NonZeroRange(counts, size, true);
    case ScaleLimits::Typed:
      return Widened(scale.TypedLow, scale.TypedHigh);
    case ScaleLimits::Full:
    default:
      break;
  }
  // max_element returns the end pointer for an empty input, which must not be read. No counts,
  // like all zeros, give the range 0..1.
  const std::uint16_t largest = size == 0 ? 0 : *std::max_element(counts, counts + size);
  return Widened(0, largest);
}

// Takes t from 0 to 1. Each curve rises from 0 at t = 0 to 1 at t = 1, so the ends of the range
// keep their places whatever the kind. At t = 0.1 linear gives 0.1, square root 0.32, logarithmic
// 0.67 and asinh 0.29. InverseCurve in core/ColourBarAxis.cpp undoes each case, so a change here
// needs the matching change there, or the bar no longer agrees with the picture.
double ScaleCurve(ScaleKind kind, double t) {
  switch (kind) {
    case ScaleKind::SquareRoot:
      return std::sqrt(t);
    case ScaleKind::Logarithmic:
      return std::log10(1 + 1000 * t) / std::log10(1001.0);
    case ScaleKind::Asinh:
      return std::asinh(10 * t) / std::asinh(10.0);
    case ScaleKind::Shifter:
    case ScaleKind::Linear:
    default:
      return t;
  }
}

DisplayRule::Palette ColourMapPalette(ColourMap map) {
  DisplayRule::Palette palette;
  for (int level = 0; level < 256; ++level) {
    Pixel& p = palette[level];
    switch (map) {
      case ColourMap::Heat:
        // Blue comes first in a Pixel. Red climbs over levels 0 to 85, green over 85 to 170 and
        // blue over 170 to 255, which runs from black through red and yellow to white. Level 100
        // has red 300, cut to 255, green 45 and blue -210, cut to 0.
        p = {Clamp255(3 * level - 510), Clamp255(3 * level - 255), Clamp255(3 * level)};
        break;
      case ColourMap::Viridis:
        // The table holds red first, so the channels are swapped: level 0 is stored as 68, 1, 84
        // and becomes 84, 1, 68.
        p = {kViridis[level][2], kViridis[level][1], kViridis[level][0]};
        break;
      case ColourMap::Grey:
      default: {
        const auto grey = static_cast<std::uint8_t>(level);
        p = {grey, grey, grey};
      }
    }
  }
  return palette;
}

DisplayRule ScaledRule(const DisplayScale& scale, const ViewSettings& settings,
                       const std::uint16_t* counts, std::size_t size) {
  // The shifter rule depends on the settings alone, so the counts are not scanned for it.
  if (scale.IsShifterRule()) return ShifterRule(settings);
  const CountRange range = ScaleRange(scale, counts, size);
  auto levels = std::make_shared<DisplayRule::LevelTable>();
  // Not zero, because ScaleRange gives only ranges whose high end is above the low one.
  const double span = double(range.High) - range.Low;
  // The SinglePhoton range lifts its lowest count off the background.
  const bool lifted = scale.Limits == ScaleLimits::SinglePhoton;
  // The curve is squeezed into floor..255, so a lifted range starts at SinglePhotonLevel while its
  // top still reaches 255.
  const double floor = lifted ? SinglePhotonLevel : 0;
  for (int c = 0; c < 65536; ++c) {
    std::uint8_t level = 0;
    // Testing the high end first keeps t within 0..1 for the curve. Counts below the range stay at
    // level 0, and so does its low end unless it is lifted. For a linear 10..20 without lifting,
    // 10 gives 0, 15 gives 127.5 rounded to 128, and 20 or more gives 255.
    if (c >= range.High) {
      level = 255;
    } else if (c > range.Low || (lifted && c == range.Low)) {
      const double curve = ScaleCurve(scale.Kind, (c - range.Low) / span);
      level = static_cast<std::uint8_t>(
          std::clamp(std::lround(floor + (255 - floor) * curve), 0L, 255L));
    }
    (*levels)[c] = level;
  }
  return DisplayRule(std::move(levels), ColourMapPalette(scale.Map));
}

DisplayRule RenderPlaneScaled(const CountPlane& plane, const ViewSettings& settings,
                              const DisplayScale& scale, PictureRows picture) {
  // The range comes from the whole plane, so with limits other than typed ones the same count may
  // be drawn differently once other counts change.
  DisplayRule rule = ScaledRule(scale, settings, plane.Data(), PlaneSize);
  RenderCounts(plane.Data(), PlaneWidth, PlaneHeight, rule, picture);
  return rule;
}

std::string DescribeScale(const DisplayScale& scale, CountRange range) {
  // Both lists are indexed by the enum values, so they must keep the order of ScaleKind and
  // ColourMap, and a new enumerator needs its name here. A result reads like "log 0..250 viridis";
  // the shifter rule gives an empty text.
  static constexpr std::array<const char*, 5> kinds = {"", "linear", "sqrt", "log", "asinh"};
  static constexpr std::array<const char*, 3> maps = {"grey", "heat", "viridis"};
  if (scale.IsShifterRule()) return {};
  return std::string(kinds[static_cast<int>(scale.Kind)]) + " " + std::to_string(range.Low) + ".." +
         std::to_string(range.High) + " " + maps[static_cast<int>(scale.Map)];
}

}  // namespace tkv
