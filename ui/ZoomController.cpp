/*
 * Turns wheel, key and menu input into zoom changes for the views and keeps their scroll offsets
 * in step. Input caught by the event filter ends in SetFactor, which resizes the images through
 * Show and then scrolls so that the anchored picture point stays put. The current factor is not
 * stored here but read back from each image. What is stored is a copy of the last rendered counts
 * and settings, because every factor below 1 needs a picture built from them. A render therefore
 * has to be reported through PictureRendered before a reduced view can show it.
 */
#include "ui/ZoomController.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/Rendering.h"
#include "core/ZoomSampling.h"
#include "core/ZoomSteps.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui {

namespace {

constexpr int kWheelStep = 120;  // one notch of a common mouse wheel

// Factors can come out of arithmetic, as a fit does, so equality allows a tiny difference.
bool SameFactor(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

// Rounds to whole percent, halves upwards: 0.125 gives 12.5 and reads "13%".
QString StepText(double factor) {
  return QStringLiteral("%1%").arg(std::lround(factor * 100));
}

}  // namespace

ZoomController::ZoomController(const ViewBoxes& views, const bool& scrollSync, QObject* parent)
    : QObject(parent), scrollSync_(scrollSync) {
  for (std::size_t i = 0; i < views.size(); ++i) {
    views_[i].Controls = views[i];
    // A full-sized plane lets Reduced run even before the first render.
    views_[i].Counts.assign(PlaneSize, 0);  // the start picture: an empty plane
    views[i].Box->installEventFilter(this);
    views[i].Box->viewport()->installEventFilter(this);
    // Kept so that ViewOf only compares addresses and calls nothing on the box.
    viewports_[i] = views[i].Box->viewport();
  }
}

double ZoomController::Factor(ViewId view) const {
  return IsViewId(view) ? StateOf(view).Controls.Image->Zoom() : 0.0;
}

ViewId ZoomController::ViewOf(const QObject* boxOrViewport) const {
  for (ViewId view = 1; view <= ViewCount; ++view) {
    if (boxOrViewport == StateOf(view).Controls.Box || boxOrViewport == viewports_[view - 1])
      return view;
  }
  return 0;
}

void ZoomController::SetFactor(ViewId view, double factor, std::optional<QPoint> anchor) {
  if (!IsViewId(view)) return;
  factor = std::clamp(factor, MinZoom, MaxZoom);
  TScrollBoxEx* box = StateOf(view).Controls.Box;
  const TImage* image = StateOf(view).Controls.Image;
  const QPoint at = anchor.value_or(box->viewport()->rect().center());

  // The picture point under the anchor, in picture pixels.
  const double x = (box->HorzPosition() + at.x()) * double(PlaneWidth) / image->width();
  // Both coordinates must be taken before Show changes the image's size. Example across: with the
  // image at twice the plane's width, offset 100 and anchor 50 give picture column 75; at four
  // times the width the new offset is 75 * 4 - 50 = 250.
  const double y = (box->VertPosition() + at.y()) * double(PlaneHeight) / image->height();

  for (ViewId each = 1; each <= ViewCount; ++each)
    if (each == view || scrollSync_) Show(each, factor);

  box->SetHorzPosition(static_cast<int>(std::lround(x * image->width() / PlaneWidth - at.x())));
  box->SetVertPosition(static_cast<int>(std::lround(y * image->height() / PlaneHeight - at.y())));
  // The offsets are read back from the box, so the other views follow the position it really took,
  // not the computed one.
  if (scrollSync_) {
    for (ViewId each = 1; each <= ViewCount; ++each) {
      StateOf(each).Controls.Box->SetHorzPosition(box->HorzPosition());
      StateOf(each).Controls.Box->SetVertPosition(box->VertPosition());
    }
  }
  // Runs once, after all views are zoomed and scrolled, and also when the factor came out
  // unchanged.
  if (OnZoomed) OnZoomed();
}

void ZoomController::ZoomIn(ViewId view, std::optional<QPoint> anchor) {
  // Factor gives 0.0 for an unknown view, so the check keeps that value from NextZoomIn.
  if (IsViewId(view)) SetFactor(view, NextZoomIn(Factor(view)), anchor);
}

void ZoomController::ZoomOut(ViewId view, std::optional<QPoint> anchor) {
  if (IsViewId(view)) SetFactor(view, NextZoomOut(Factor(view)), anchor);
}

void ZoomController::ZoomToFit(ViewId view) {
  if (!IsViewId(view)) return;
  // The viewport as it is without scroll bars, which a fitting image needs not.
  const QSize room = StateOf(view).Controls.Box->maximumViewportSize();
  // A fit outside MinZoom to MaxZoom is still clamped by SetFactor.
  SetFactor(view, FitZoom(room.width(), room.height(), PlaneWidth, PlaneHeight), QPoint(0, 0));
}

void ZoomController::ZoomActualSize(ViewId view) {
  SetFactor(view, 1.0);
}

void ZoomController::MatchZoomOf(ViewId view) {
  if (!IsViewId(view) || !scrollSync_) return;
  bool changed = false;
  for (ViewId each = 1; each <= ViewCount; ++each) {
    // Also skips `view` itself, and spares views that already match a needless redraw.
    if (SameFactor(Factor(each), Factor(view))) continue;
    Show(each, Factor(view));
    changed = true;
  }
  if (changed && OnZoomed) OnZoomed();
}

void ZoomController::PictureRendered(ViewId view, const CountPlane& plane,
                                     const ViewSettings& settings) {
  if (!IsViewId(view)) return;
  ViewState& state = StateOf(view);
  // Copied at every factor, since a later zoom below 1 draws from it without a new render. Counts
  // and settings must both be in place before Show reads them.
  state.Counts.assign(plane.Data(), plane.Data() + PlaneSize);
  state.Settings = settings;
  if (Factor(view) < 1) Show(view, Factor(view));
}

void ZoomController::Show(ViewId view, double factor) {
  const ViewState& state = StateOf(view);
  // From 1 upwards the image gets a null picture and no reduced one is built.
  state.Controls.Image->SetZoom(factor, factor < 1 ? Reduced(state, factor) : QImage());
}

QImage ZoomController::Reduced(const ViewState& state, double factor) const {
  const int width = ZoomedLength(PlaneWidth, factor);
  const int height = ZoomedLength(PlaneHeight, factor);
  std::vector<std::uint16_t> counts;
  MaxDownsample(state.Counts.data(), PlaneWidth, PlaneHeight, width, height, counts);
  // Coloured by the rule of the view's render: the largest count of a block
  // gives the brightest colour of the block.
  QImage picture(width, height, QImage::Format_BGR888);
  // The row stride comes from the image because QImage pads rows to four bytes: 5 pixels need 15
  // bytes but take 16.
  RenderCounts(counts.data(), width, height, ShifterRule(state.Settings),
               {picture.bits(), static_cast<std::ptrdiff_t>(picture.bytesPerLine())});
  return picture;
}

void ZoomController::FillMenu(ViewId view, QMenu& menu, QPoint at) {
  const double current = Factor(view);
  auto add = [&](const QString& text, bool checked, auto zoom) {
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    connect(action, &QAction::triggered, this, zoom);
  };
  add(QStringLiteral("1:1"), SameFactor(current, 1), [this, view, at] { SetFactor(view, 1, at); });
  // Never checked: the fitting factor depends on the box's size, and only the resulting factor is
  // kept.
  add(QStringLiteral("全体"), false, [this, view] { ZoomToFit(view); });
  menu.addSeparator();
  for (double step : ZoomSteps) {
    if (SameFactor(step, 1)) continue;  // "1:1"
    add(StepText(step), SameFactor(current, step),
        [this, view, step, at] { SetFactor(view, step, at); });
  }
  AddExportCommand(view, menu);
}

void ZoomController::AddExportCommand(ViewId view, QMenu& menu) {
  // Tested before the separator, so a menu without the command doesn't end in a stray line. The
  // action calls OnExport untested, so it must stay set while the menu is in use.
  if (!OnExport) return;
  menu.addSeparator();
  QAction* action = menu.addAction(QStringLiteral("エクスポート..."));
  action->setObjectName(QStringLiteral("ExportAction"));
  connect(action, &QAction::triggered, this, [this, view] { OnExport(view); });
}

bool ZoomController::eventFilter(QObject* watched, QEvent* event) {
  const ViewId view = ViewOf(watched);
  if (view == 0) return false;
  // Wheel and menu events are handled at the viewport, whose coordinates the anchor uses; keys are
  // handled at the box and zoom about the centre.
  const bool onViewport = watched != StateOf(view).Controls.Box;
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!onViewport || !(wheel->modifiers() & Qt::ControlModifier)) return false;
      // Ctrl + wheel zooms and never scrolls; fine-grained wheels step once per
      // notch's worth of turning.
      wheelTurn_ += wheel->angleDelta().y();
      const QPoint at = wheel->position().toPoint();
      // Three turns of 50 add up to 150: one step in, with 30 carried over. The remainder is
      // shared by all views.
      for (; wheelTurn_ >= kWheelStep; wheelTurn_ -= kWheelStep) ZoomIn(view, at);
      for (; wheelTurn_ <= -kWheelStep; wheelTurn_ += kWheelStep) ZoomOut(view, at);
      return true;
    }
    case QEvent::ContextMenu: {
      if (!onViewport) return false;
      auto* request = static_cast<QContextMenuEvent*>(event);
      QMenu menu;
      FillMenu(view, menu, request->pos());
      // Blocks until the menu closes, so the local menu outlives its use.
      menu.exec(request->globalPos());
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (onViewport || !(key->modifiers() & Qt::ControlModifier)) return false;
      switch (key->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // "+" without Shift on many layouts
          ZoomIn(view);
          return true;
        case Qt::Key_Minus:
          ZoomOut(view);
          return true;
        case Qt::Key_0:
          ZoomActualSize(view);
          return true;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

}  // namespace tkv::ui
