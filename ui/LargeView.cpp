/*
 * Shows one image of the workspace in a window of its own, with a colour bar, a caption, a pixel
 * readout and a dockable brightness and contrast panel. The panel and the menus change the scale
 * through SetScale, which calls Render; Render maps the counts to pixels and hands the result to
 * the other parts. A timer runs Follow, which renders again when the plane's revision or the
 * view's settings differ from those last drawn. The scale is the window's own copy, while the
 * plane and settings are read from the workspace. Events of the scroll box pass through
 * eventFilter, which handles fitting and panning.
 */
#include "ui/LargeView.h"

#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include "core/ColourBarAxis.h"
#include "core/Histogram.h"
#include "core/ImageTitle.h"
#include "ui/BrightnessContrast.h"
#include "ui/ColourBar.h"
#include "ui/PixelReadout.h"
#include "ui/RegionCommands.h"
#include "ui/RegionOverlay.h"
#include "ui/ScreenRefresh.h"
#include "ui/ScrollBoxEx.h"
#include "ui/Toolkit.h"
#include "ui/ViewBitmap.h"
#include "ui/ViewDecoration.h"
#include "ui/ViewMenu.h"
#include "ui/ZoomController.h"

namespace tkv::ui {

namespace {

constexpr ViewId kOnlyView = 1;  // the large view's number in its zoom controller

}  // namespace

// A shifter rule or typed limits are taken over unchanged; a scale with any other limits starts
// with SinglePhoton. Typed limits of 10 to 200 therefore open as 10 to 200.
DisplayScale LargeViewStartScale(const DisplayScale& viewScale) {
  DisplayScale scale = viewScale;
  if (!scale.IsShifterRule() && scale.Limits != ScaleLimits::Typed)
    scale.Limits = ScaleLimits::SinglePhoton;
  return scale;
}

LargeView::LargeView(QWidget* parent, const ImageWorkspace& workspace, ViewId image,
                     const DisplayScale& scale, Dialogs& dialogs)
    : QMainWindow(parent, Qt::Window),
      workspace_(workspace),
      image_(image),
      scale_(scale),
      dialogs_(dialogs) {
  // Closing the window deletes it, so a pointer kept elsewhere must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("LargeView%1").arg(image));
  setFont(FormFont());

  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* box = new TScrollBoxEx(central);
  box->setObjectName(QStringLiteral("LargeViewBox"));
  box->setFocusPolicy(Qt::StrongFocus);
  auto* picture = new TImage(box, PlaneWidth, PlaneHeight);
  box->setWidget(picture);
  controls_ = {box, picture};
  bar_ = new ColourBar(central);
  bar_->setObjectName(QStringLiteral("ColourBar"));
  layout->addWidget(box, 1);
  layout->addWidget(bar_);
  setCentralWidget(central);

  panel_ = new BrightnessContrast(this);
  panelDock_ = new QDockWidget(QStringLiteral("明るさ・コントラスト"), this);
  panelDock_->setObjectName(QStringLiteral("BrightnessContrastDock"));
  panelDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  panelDock_->setWidget(panel_);
  addDockWidget(Qt::RightDockWidgetArea, panelDock_);
  panelDock_->hide();
  // Its histogram is worked out only while it is in sight.
  connect(panelDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    // Render skips the panel while the dock is out of sight, so the panel may be out of date when
    // it reappears.
    if (visible) Render();
  });
  panel_->OnRange = [this](CountRange range) {
    DisplayScale scale = Stretching(scale_);
    scale.Limits = ScaleLimits::Typed;
    scale.TypedLow = range.Low;
    scale.TypedHigh = range.High;
    // Renders at once, and with the dock visible Render calls the panel's Show again, while the
    // panel is still inside its own callback.
    SetScale(scale);
  };
  panel_->OnLimits = [this](ScaleLimits limits) {
    DisplayScale scale = Stretching(scale_);
    scale.Limits = limits;
    SetScale(scale);
  };
  auto* panelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
  connect(panelKey, &QShortcut::activated, this, &LargeView::ToggleBrightnessContrast);

  zoom_ = new ZoomController(std::vector<ViewBox>{controls_}, noSync_, this);
  zoom_->BuildMenu = [this](ViewId, QMenu& menu, QPoint at) {
    FillViewMenu(menu, MenuTarget(at));
    // Tested each time a menu opens, because HostRegions can add the overlay after this
    // constructor has finished.
    if (overlay_) overlay_->FillMenu(menu, at);
  };
  readout_ = new PixelReadout(statusBar(), workspace_,
                              std::vector<PixelReadout::ShownView>{{image_, controls_}});
  readout_->setObjectName(QStringLiteral("LargeViewReadout"));
  statusBar()->addWidget(readout_, 1);
  zoom_->OnZoomed = [this] { readout_->Refresh(); };
  decoration_ = new ViewDecoration(box);

  viewMenu_ = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  viewMenu_->setFont(FormFont());
  connect(viewMenu_, &QMenu::aboutToShow, this, [this] {
    // Refilled at each opening so that the entries match the current scale and range. A menu bar
    // gives no point in the image, so the middle of the viewport is used.
    viewMenu_->clear();
    FillViewMenu(*viewMenu_, MenuTarget(controls_.Box->viewport()->rect().center()));
  });

  // The box itself brings resizes, keys and loss of focus; the viewport brings the mouse events
  // that Pan needs.
  box->installEventFilter(this);
  box->viewport()->installEventFilter(this);

  // Render uses the zoom, bar, caption and readout without checking them, so all must exist by
  // now. It also records the state that Follow compares, so it precedes the timer.
  Render();
  ShowTitle();
  follow_ = new QTimer(this);
  follow_->setInterval(ScreenRefreshInterval(*this));
  connect(follow_, &QTimer::timeout, this, &LargeView::Follow);
  follow_->start();

  resize(900, 700);
  box->setFocus(Qt::OtherFocusReason);
}

LargeView::~LargeView() {
  // The readout and the zoom watch the view's controls; they go first.
  follow_->stop();
  // Left to Qt, both would be deleted along with the window's other children, perhaps after the
  // controls they watch.
  delete readout_;
  delete zoom_;
}

void LargeView::HostRegions(RegionList& regions) {
  // The first list stays for the life of the window; a second call would otherwise add another
  // overlay and another set of keys.
  if (overlay_) return;
  overlay_ = new RegionOverlay(controls_.Image, controls_.Box->viewport(), controls_.Box, regions);
  readout_->SetRegions(&regions);
  InstallRegionHistoryKeys(*this, regions);
}

void LargeView::SetScale(const DisplayScale& scale) {
  scale_ = scale;
  Render();
}

void LargeView::ToggleBrightnessContrast() {
  const bool show = !panelDock_->isVisible();
  panelDock_->setVisible(show);
  // As wide as the panel asks for; the image keeps the rest.
  if (show) resizeDocks({panelDock_}, {panel_->sizeHint().width()}, Qt::Horizontal);
}

bool LargeView::Follow() {
  ShowTitle();
  const CountPlane& plane = PlaneOf(workspace_, image_);
  // With revision 4 drawn and the plane now at 5, the image is rendered again; with both the
  // revision and the settings unchanged, the tick costs only the title check.
  if (renderedRevision_ == plane.Revision() && renderedSettings_ == workspace_.SettingsOf(image_))
    return false;
  Render();
  return true;
}

void LargeView::ShowTitle() {
  // TitleOf is optional; without it the image's plain name is used.
  const QString title = TitleOf ? TitleOf(image_) : QString::fromStdString(ImageName(image_));
  if (title != windowTitle()) setWindowTitle(title);
}

void LargeView::Render() {
  const CountPlane& plane = PlaneOf(workspace_, image_);
  const ViewSettings& settings = workspace_.SettingsOf(image_);
  const DisplayRule rule =
      RenderPlaneScaled(plane, settings, scale_, controls_.Image->Picture().Rows());
  // Set before the bar, the caption and the panel, which all read range_ for this rendering.
  range_ = ScaleRange(scale_, plane.Data(), PlaneSize);
  renderedRevision_ = plane.Revision();
  renderedSettings_ = settings;
  ++renders_;
  zoom_->PictureRendered(kOnlyView, plane, rule);
  // The pixels were written straight into the picture's rows, so the widget has to be told to
  // repaint.
  controls_.Image->update();
  bar_->SetMapping(rule, BarAxisOf(scale_, settings, range_));
  decoration_->SetCaption(QString::fromStdString(DescribeScale(scale_, range_)));
  readout_->Refresh();
  if (panelDock_ && panelDock_->isVisible()) ShowPanel(rule);
}

void LargeView::ShowPanel(const DisplayRule& rule) {
  // The shifter rule's handles mark the counts its colour bar spans.
  const CountPlane& plane = PlaneOf(workspace_, image_);
  // Any other scale marks range_, so this must follow the line in Render that sets it.
  const CountRange marked = scale_.IsShifterRule()
                                ? BarAxisOf(scale_, workspace_.SettingsOf(image_), range_).Ends
                                : range_;
  panel_->Show(CountHistogram(plane), rule, marked);
}

ViewMenuTarget LargeView::MenuTarget(QPoint at) {
  ViewMenuTarget target;
  target.Image = image_;
  target.Zoom = zoom_;
  target.ZoomView = kOnlyView;
  target.At = at;
  target.Scale = scale_;
  target.Range = range_;
  // The callbacks hold this window's pointer, so a target must not be used after the window is
  // gone.
  target.SetScale = [this](const DisplayScale& scale) { SetScale(scale); };
  target.BrightnessContrast = [this] { ToggleBrightnessContrast(); };
  if (OnExport) target.Export = [this] { OnExport(image_); };
  target.Questions = &dialogs_;
  target.DialogParent = this;
  return target;
}

bool LargeView::eventFilter(QObject* watched, QEvent* event) {
  QWidget* viewport = controls_.Box->viewport();
  if (watched == controls_.Box) {
    switch (event->type()) {
      case QEvent::Resize:
        // Fitted, the image keeps filling the window as it is resized.
        if (fitOnResize_ || zoom_->Fitted(kOnlyView)) {
          // Spent on the first resize. Later ones refit only a view that is still fitted, so a
          // zoom chosen since then is kept.
          fitOnResize_ = false;
          zoom_->ZoomToFit(kOnlyView);
        }
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space) return false;
        // A held key repeats as further presses and releases; counting those would drop spaceHeld_
        // in the middle of a hold. The repeats are still consumed below.
        if (!key->isAutoRepeat()) spaceHeld_ = event->type() == QEvent::KeyPress;
        return true;
      }
      case QEvent::FocusOut:
        spaceHeld_ = false;  // the release goes elsewhere
        return false;
      default:
        return false;
    }
  }
  if (watched == viewport) return Pan(event);
  return false;
}

bool LargeView::Pan(QEvent* event) {
  TScrollBoxEx* box = controls_.Box;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A left press without Space is passed on, so it stays free for other uses.
      const bool grab =
          mouse->button() == Qt::MiddleButton || (mouse->button() == Qt::LeftButton && spaceHeld_);
      if (!grab) return false;
      panFrom_ = mouse->globalPosition().toPoint();
      panStart_ = QPoint(box->HorzPosition(), box->VertPosition());
      box->viewport()->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (!panFrom_) return false;
      const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - *panFrom_;
      // Measured from where the drag began, not from the last move, so no error adds up. Starting
      // at 300, a move of 40 to the right gives 260, and the image follows the hand.
      box->SetHorzPosition(panStart_.x() - moved.x());
      box->SetVertPosition(panStart_.y() - moved.y());
      return false;  // the readout follows the mouse as well
    }
    case QEvent::MouseButtonRelease: {
      if (!panFrom_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // buttons() holds those still down after this release. If both were pressed, letting go of
      // one keeps the drag alive until the other is released.
      if (mouse->buttons() & (Qt::MiddleButton | Qt::LeftButton)) return true;
      panFrom_.reset();
      box->viewport()->unsetCursor();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tkv::ui
