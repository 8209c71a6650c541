#pragma once

#include <QPoint>
#include <functional>
#include <optional>

#include "core/DisplayScale.h"
#include "core/ImageWorkspace.h"

class QMenu;
class QWidget;

namespace tkv::ui {

class Dialogs;
class ZoomController;

// What a view's menu acts on: a main view's context menu, and the large
// view's menu bar and context menu, are built from one of these by
// FillViewMenu.
struct ViewMenuTarget {
  ViewId Image = 0;                // the image the view shows (1, 2 or 3)
  ZoomController* Zoom = nullptr;  // the view's zoom
  ViewId ZoomView = 0;             // the view's number in Zoom
  QPoint At;                       // where the menu opened, in the viewport: the zoom anchor
  DisplayScale Scale;              // the scale the view shows now
  CountRange Range{0, 1};          // the counts that scale spans now (starts the typed range)
  std::function<void(const DisplayScale&)> SetScale;
  std::function<void()> OpenLargeView;       // none in the large view itself
  std::function<void()> BrightnessContrast;  // the large view's panel, none elsewhere
  std::function<void()> Export;              // "エクスポート..." of the image's counts
  Dialogs* Questions = nullptr;              // asks for a typed range
  QWidget* DialogParent = nullptr;
};

// Builds a view's menu: "別ウィンドウで表示" (where there is one), the zoom
// items, the display scale submenu, "明るさ・コントラスト..." (where there is
// one) and "エクスポート...". Commands on the view's image that other
// windows offer go here as well, so that every view's menu has them.
void FillViewMenu(QMenu& menu, const ViewMenuTarget& target);

// The "表示スケール" items: the scales, the count ranges and the colour maps,
// the current ones checked. Picking a range or a map while the shifter rule
// is shown stretches linearly.
void AddScaleItems(QMenu& menu, const ViewMenuTarget& target);

// `scale` as a stretch: the shifter rule becomes a linear stretch (in the
// colour map last chosen); any other scale stays as it is.
DisplayScale Stretching(DisplayScale scale);

}  // namespace tkv::ui
