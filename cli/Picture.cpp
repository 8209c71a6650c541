/*
 * Renders a count plane into a packed 24-bit picture and converts that to RGB order or to a BMP
 * file. Rows have no padding: 640 * 3 = 1920 bytes each, 921600 in all.
 */
#include "cli/Picture.h"

#include "core/BmpEncoder.h"
#include "core/Rendering.h"

namespace tkv::tool {

Picture RenderPicture(const CountPlane& plane, const ViewSettings& settings) {
  Picture picture;
  picture.Bytes.resize(static_cast<std::size_t>(PictureRowBytes) * PlaneHeight);
  RenderPlane(plane, settings, {picture.Bytes.data(), PictureRowBytes});
  return picture;
}

std::vector<std::uint8_t> RgbBytes(const Picture& picture) {
  std::vector<std::uint8_t> rgb(picture.Bytes.size());
  // Swaps the outer bytes of each pixel: (10, 20, 30) becomes (30, 20, 10).
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = picture.Bytes[i + 2];
    rgb[i + 1] = picture.Bytes[i + 1];
    rgb[i + 2] = picture.Bytes[i];
  }
  return rgb;
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  return EncodeBmp24(picture.Bytes.data(), PictureRowBytes, PlaneWidth, PlaneHeight);
}

}  // namespace tkv::tool
