#include "cli/Picture.h"

#include "core/Rendering.h"

namespace tkv::tool {

Picture RenderPicture(const CountPlane& plane, const ViewSettings& settings) {
  Picture picture;
  picture.Bytes.resize(static_cast<std::size_t>(PictureRowBytes) * PlaneHeight);
  RenderPlane(plane, settings, {picture.Bytes.data(), PictureRowBytes});
  return picture;
}

}  // namespace tkv::tool
