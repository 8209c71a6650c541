#pragma once

#include <cstddef>
#include <cstdint>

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

// Rows of a 640 x 480 picture of 3-byte pixels (blue, green, red), row 0 at the
// top. The stride is the distance in bytes from one row to the next; it may be
// negative for pictures stored bottom-up.
struct PictureRows {
  std::uint8_t* Top;
  std::ptrdiff_t Stride;

  std::uint8_t* Row(int r) const { return Top + r * Stride; }
};

// Redraws every pixel of the picture from the plane: picture pixel (c, r)
// shows the count [c + 1, r + 1]. The settings must be in range (shifter
// 1..16), as every writer of them keeps them.
void RenderPlane(const CountPlane& plane, const ViewSettings& settings, PictureRows picture);

}  // namespace tkv
