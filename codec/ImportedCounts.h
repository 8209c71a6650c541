#pragma once

#include <optional>

#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The counts read from another tool's image, and the TKV header when the file
// kept one (a FITS file this program wrote).
struct ImportedCounts {
  CountPlane Plane;
  std::optional<HeaderBlock> Header;
};

}  // namespace tkv
