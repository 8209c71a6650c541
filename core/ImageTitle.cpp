/*
 * Builds image titles, naming the source file only while the plane's revision equals the recorded
 * one.
 */
#include "core/ImageTitle.h"

namespace tkv {

std::string ImageName(ViewId view) {
  return "Image " + std::to_string(view);
}

std::string ImageTitle(ViewId view, const ImageSource& source, const CountPlane& plane) {
  const std::string name = ImageName(view);
  if (source.FileName.empty() || source.Revision != plane.Revision()) return name;
  const std::size_t slash = source.FileName.find_last_of('/');
  // "/a/b.tkv" gives "b.tkv"; a name without a slash is used whole.
  const std::string file =
      slash == std::string::npos ? source.FileName : source.FileName.substr(slash + 1);
  return name + " \u2014 " + file;
}

}  // namespace tkv
