#pragma once

#include <array>

#include "core/ImageWorkspace.h"

namespace tkv::ui {

class TImage;
class TScrollBoxEx;

// A view as the window shows it: its scroll box and the image control in it.
struct ViewBox {
  TScrollBoxEx* Box;
  TImage* Image;
};

// Views 1, 2 and 3, indexed by ViewId - 1.
using ViewBoxes = std::array<ViewBox, ViewCount>;

}  // namespace tkv::ui
