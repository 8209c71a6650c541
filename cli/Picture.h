#pragma once

#include <cstdint>
#include <vector>

#include "core/CountPlane.h"
#include "core/ViewSettings.h"

namespace tkv::tool {

// A 640 x 480 picture of 3-byte pixels (blue, green, red), rows from the top,
// as the desktop program's view shows a plane.
struct Picture {
  std::vector<std::uint8_t> Bytes;  // 480 rows of 640 * 3 bytes
};

inline constexpr int PictureRowBytes = PlaneWidth * 3;

Picture RenderPicture(const CountPlane& plane, const ViewSettings& settings);

// The picture's pixels as red, green, blue bytes.
std::vector<std::uint8_t> RgbBytes(const Picture& picture);

// The picture as a BMP file, byte for byte what the desktop program's save
// writes (both go through tkv::EncodeBmp24).
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace tkv::tool
