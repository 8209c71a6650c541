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

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  return EncodeBmp24(picture.Bytes.data(), PictureRowBytes, PlaneWidth, PlaneHeight);
}

}  // namespace tkv::tool
