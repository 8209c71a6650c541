#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CountPlane.h"
#include "core/ViewSettings.h"

namespace tkv {

// One pixel of a 24-bit picture, in memory order.
struct Pixel {
  std::uint8_t Blue;
  std::uint8_t Green;
  std::uint8_t Red;

  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// The 8-bit intensity of a count at a shifter (1..16): counts from 2^shifter
// up saturate at 255; below that the count is scaled by 2^(8 - shifter).
std::uint8_t CountToIntensity(std::uint16_t count, int shifter);

// The colour of an intensity: grey or pure blue; intensity 0 shows the
// background.
Pixel IntensityToPixel(std::uint8_t intensity, ColorMode mode, Background background);

// How counts become colours, in the form the render loop uses: a level
// (0..255) for every possible count, and a colour for every level. The
// view's shifter rule is one such rule (ShifterRule); another scale or colour
// map fills the same two tables and renders through the same loop.
class DisplayRule {
 public:
  using LevelTable = std::array<std::uint8_t, 65536>;
  using Palette = std::array<Pixel, 256>;

  // `levels` must not be null; it may be shared by many rules.
  DisplayRule(std::shared_ptr<const LevelTable> levels, const Palette& palette);

  Pixel ColourOf(std::uint16_t count) const { return palette_[(*levels_)[count]]; }
  const LevelTable& Levels() const { return *levels_; }
  const Palette& Colours() const { return palette_; }

 private:
  std::shared_ptr<const LevelTable> levels_;
  Palette palette_;
};

// The rule a view's settings give: CountToIntensity at the shifter, coloured
// by IntensityToPixel. The shifter must be 1..16, as every writer keeps it;
// throws std::invalid_argument otherwise.
DisplayRule ShifterRule(const ViewSettings& settings);

// Rows of a picture of 3-byte pixels (blue, green, red), row 0 at the top.
// The stride is the distance in bytes from one row to the next; it may be
// negative for pictures stored bottom-up.
struct PictureRows {
  std::uint8_t* Top;
  std::ptrdiff_t Stride;

  std::uint8_t* Row(int r) const { return Top + r * Stride; }
};

// Colours a width x height grid of counts, stored row by row from the top,
// into the picture's rows: picture pixel (c, r) shows counts[r * width + c].
// Writes exactly width pixels of each of the height rows, nothing else.
void RenderCounts(const std::uint16_t* counts, int width, int height, const DisplayRule& rule,
                  PictureRows picture);

// Redraws every pixel of a 640 x 480 picture from the plane under the
// settings' rule: picture pixel (c, r) shows the count [c + 1, r + 1].
void RenderPlane(const CountPlane& plane, const ViewSettings& settings, PictureRows picture);

}  // namespace tkv
