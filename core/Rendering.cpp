#include "core/Rendering.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace tkv {

std::uint8_t CountToIntensity(std::uint16_t count, int shifter) {
  if (count >= (1u << shifter)) return 255;
  if (shifter < 8) return static_cast<std::uint8_t>(count << (8 - shifter));
  return static_cast<std::uint8_t>(count >> (shifter - 8));
}

Pixel IntensityToPixel(std::uint8_t intensity, ColorMode mode, Background background) {
  if (intensity == 0 && background == Background::White) return {255, 255, 255};
  if (mode == ColorMode::Blue) return {intensity, 0, 0};
  return {intensity, intensity, intensity};
}

DisplayRule::DisplayRule(std::shared_ptr<const LevelTable> levels, const Palette& palette)
    : levels_(std::move(levels)), palette_(palette) {
  if (!levels_) throw std::invalid_argument("DisplayRule: no level table");
}

namespace {

using IntensityTables = std::array<std::shared_ptr<const DisplayRule::LevelTable>, MaxShifter>;

// One count-to-intensity table per shifter, made once (thread-safely, on
// first use) and shared by every render, so that the pixel loop is two
// lookups with no branches.
const IntensityTables& IntensityTablesByShifter() {
  static const IntensityTables tables = [] {
    IntensityTables all;
    for (int s = MinShifter; s <= MaxShifter; ++s) {
      auto table = std::make_shared<DisplayRule::LevelTable>();
      for (int c = 0; c < 65536; ++c)
        (*table)[c] = CountToIntensity(static_cast<std::uint16_t>(c), s);
      all[s - 1] = std::move(table);
    }
    return all;
  }();
  return tables;
}

}  // namespace

DisplayRule ShifterRule(const ViewSettings& settings) {
  if (settings.Shifter < MinShifter || settings.Shifter > MaxShifter)
    throw std::invalid_argument("shifter out of range: " + std::to_string(settings.Shifter));
  DisplayRule::Palette palette;
  for (int i = 0; i < 256; ++i)
    palette[i] =
        IntensityToPixel(static_cast<std::uint8_t>(i), settings.ColorMode, settings.Background);
  return DisplayRule(IntensityTablesByShifter()[settings.Shifter - 1], palette);
}

void RenderCounts(const std::uint16_t* counts, int width, int height, const DisplayRule& rule,
                  PictureRows picture) {
  const DisplayRule::LevelTable& level = rule.Levels();
  // A copy of its own: the picture's bytes may alias anything, and writing
  // them would otherwise make the compiler read the rule's colours anew.
  const DisplayRule::Palette colour = rule.Colours();
  for (int r = 0; r < height; ++r) {
    std::uint8_t* out = picture.Row(r);
    const std::uint16_t* row = counts + static_cast<std::ptrdiff_t>(r) * width;
    for (int c = 0; c < width; ++c) {
      const Pixel p = colour[level[row[c]]];
      out[3 * c] = p.Blue;
      out[3 * c + 1] = p.Green;
      out[3 * c + 2] = p.Red;
    }
  }
}

void RenderPlane(const CountPlane& plane, const ViewSettings& settings, PictureRows picture) {
  RenderCounts(plane.Data(), PlaneWidth, PlaneHeight, ShifterRule(settings), picture);
}

}  // namespace tkv
