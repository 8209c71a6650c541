#include "core/Rendering.h"

#include <array>
#include <memory>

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

namespace {

using IntensityTable = std::array<std::uint8_t, 65536>;

// One count-to-intensity table per shifter, made once and shared by every
// render, so the pixel loop is two lookups with no branches.
const IntensityTable& IntensityTableFor(int shifter) {
  static const auto tables = [] {
    auto all = std::make_unique<std::array<IntensityTable, MaxShifter>>();
    for (int s = MinShifter; s <= MaxShifter; ++s)
      for (int c = 0; c < 65536; ++c)
        (*all)[s - 1][c] = CountToIntensity(static_cast<std::uint16_t>(c), s);
    return all;
  }();
  return (*tables)[shifter - 1];
}

}  // namespace

void RenderPlane(const CountPlane& plane, const ViewSettings& settings, PictureRows picture) {
  const IntensityTable& intensity = IntensityTableFor(settings.Shifter);
  std::array<Pixel, 256> colour;
  for (int i = 0; i < 256; ++i)
    colour[i] =
        IntensityToPixel(static_cast<std::uint8_t>(i), settings.ColorMode, settings.Background);

  const std::uint16_t* counts = plane.Data();
  for (int r = 0; r < PlaneHeight; ++r) {
    std::uint8_t* out = picture.Row(r);
    const std::uint16_t* row = counts + r * PlaneWidth;
    for (int c = 0; c < PlaneWidth; ++c) {
      const Pixel p = colour[intensity[row[c]]];
      out[3 * c] = p.Blue;
      out[3 * c + 1] = p.Green;
      out[3 * c + 2] = p.Red;
    }
  }
}

}  // namespace tkv
