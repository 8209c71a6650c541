#pragma once

#include <cstdint>
#include <string>

#include "core/CountPlane.h"
#include "core/ImageWorkspace.h"

namespace tkv {

// How the program's windows name an image: its tables, charts and large
// views call these, so that they all say the same.

// "Image 1", "Image 2" or "Image 3".
std::string ImageName(ViewId view);

// The file an image was last opened from or saved to, and the plane's
// revision right after: the file holds the image while the plane keeps that
// revision.
struct ImageSource {
  std::string FileName;
  std::uint64_t Revision = 0;
};

// "Image 1 — name.tkv" (the file's last path element) while the plane is as
// the source file holds it; "Image 1" before any file, and once the plane has
// changed since (a clear, a new sum or difference).
std::string ImageTitle(ViewId view, const ImageSource& source, const CountPlane& plane);

}  // namespace tkv
