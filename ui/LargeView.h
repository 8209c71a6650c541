#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/DisplayScale.h"
#include "core/ImageWorkspace.h"
#include "ui/ViewBox.h"

class QAction;
class QDockWidget;
class QMenu;
class QTimer;

namespace tkv::ui {

class BrightnessContrast;
class ColourBar;
class Dialogs;
class PixelReadout;
class RegionList;
class RegionOverlay;
class ViewDecoration;
class ZoomController;
struct ViewMenuTarget;

// A resizable window of its own showing one of the images (1, 2 or 3) with
// a colour bar beside it, the readout in its status bar and, on demand, a
// brightness and contrast panel (menu "明るさ・コントラスト...", Ctrl+Shift+C)
// whose handles redraw it live. It starts fitted to the window and stays
// fitted as the window is resized until zoomed otherwise; the zoom is the
// main views' (the steps, "1:1", "全体", Ctrl + wheel around the mouse,
// Ctrl +, − and 0). The middle button, or the left one with Space held,
// drags the image. It follows its plane, the view's settings and the image's
// name in its title, checking at most once a screen refresh, also while a
// difference runs. Closing it changes nothing else.
//
// The view is the same pair of controls as a main view's (a TScrollBoxEx with
// a TImage in it, mouse events going to the viewport), so anything that
// paints over or handles the mouse in a main view can be attached to
// Controls() alike.
class LargeView : public QMainWindow {
 public:
  // Questions (a typed range) go through `dialogs`.
  LargeView(QWidget* parent, const ImageWorkspace& workspace, ViewId image,
            const DisplayScale& scale, Dialogs& dialogs);
  ~LargeView() override;

  ViewId Image() const { return image_; }
  ViewBox Controls() const { return controls_; }
  ZoomController& Zoom() { return *zoom_; }
  PixelReadout& Readout() { return *readout_; }
  ColourBar& Bar() { return *bar_; }
  BrightnessContrast& Panel() { return *panel_; }
  QDockWidget* PanelDock() const { return panelDock_; }
  QMenu& ViewMenu() { return *viewMenu_; }
  ViewDecoration& Decoration() { return *decoration_; }

  const DisplayScale& Scale() const { return scale_; }
  void SetScale(const DisplayScale& scale);
  // The counts the scale spans now.
  CountRange Range() const { return range_; }

  // Shows or hides the brightness and contrast panel.
  void ToggleBrightnessContrast();

  // Redraws the picture when the plane or the view's settings changed since
  // the last drawing; true when it did.
  bool Follow();
  // How many times the picture has been drawn.
  int RenderCount() const { return renders_; }

  // What the view's menus act on, opened at `at` in the viewport.
  ViewMenuTarget MenuTarget(QPoint at);

  // Shows, draws and edits `regions` here as on the main views, and names the
  // region under the mouse in the readout; `regions` must outlive the view.
  void HostRegions(RegionList& regions);
  RegionOverlay* Overlay() const { return overlay_; }

  // Runs for the menu command "エクスポート..." with the view's image (when set).
  std::function<void(ViewId)> OnExport;
  // The image's name for the title ("Image 1 — name.tkv"); "Image N" when
  // not set. Asked again at every follow check.
  std::function<QString(ViewId)> TitleOf;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Render();
  void ShowTitle();
  void ShowPanel(const DisplayRule& rule);
  bool Pan(QEvent* event);

  const ImageWorkspace& workspace_;
  const ViewId image_;
  DisplayScale scale_;
  Dialogs& dialogs_;
  ViewBox controls_{};
  ZoomController* zoom_ = nullptr;
  PixelReadout* readout_ = nullptr;
  ColourBar* bar_ = nullptr;
  BrightnessContrast* panel_ = nullptr;
  QDockWidget* panelDock_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  ViewDecoration* decoration_ = nullptr;
  RegionOverlay* overlay_ = nullptr;
  QTimer* follow_ = nullptr;
  const bool noSync_ = false;  // a single view: nothing to synchronise

  std::optional<std::uint64_t> renderedRevision_;
  ViewSettings renderedSettings_;
  CountRange range_{0, 1};
  int renders_ = 0;
  bool fitOnResize_ = true;  // until the first layout: start fitted

  bool spaceHeld_ = false;
  std::optional<QPoint> panFrom_;  // global position where the drag started
  QPoint panStart_;                // scroll offsets at that moment
};

// The scale a large view opened on a view starts at: the view's own when
// it shows the shifter rule or a typed range, and otherwise the view's curve
// and colour map over the range "自動 (単一光子を表示)", where single photons
// stand apart from the background.
DisplayScale LargeViewStartScale(const DisplayScale& viewScale);

}  // namespace tkv::ui
