#include "ui/ScrollBoxEx.h"

#include <QScrollBar>

namespace tkv::ui {

TScrollBoxEx::TScrollBoxEx(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(false);
  WatchBar(horizontalScrollBar());
  WatchBar(verticalScrollBar());
}

int TScrollBoxEx::HorzPosition() const {
  return horizontalScrollBar()->value();
}
int TScrollBoxEx::VertPosition() const {
  return verticalScrollBar()->value();
}
void TScrollBoxEx::SetHorzPosition(int position) {
  horizontalScrollBar()->setValue(position);
}
void TScrollBoxEx::SetVertPosition(int position) {
  verticalScrollBar()->setValue(position);
}

void TScrollBoxEx::WatchBar(QScrollBar* bar) {
  // The content follows the thumb while it is dragged.
  bar->setTracking(true);

  // Every user action on a bar (mouse, wheel and the box's keys alike) passes
  // through QAbstractSlider::triggerAction, which announces the action and then
  // sets the bar's new value; code that sets a value announces nothing. The
  // value change reaches the scroll area first (its connection is older), so
  // by the time it reaches us the content has moved.
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int) {
    if (bar->sliderPosition() == bar->value()) {
      RaiseScroll();  // nothing will move
    } else {
      moving_ = bar;
    }
  });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int) {
    if (moving_ != bar) return;
    moving_ = nullptr;
    RaiseScroll();
  });
  // The end of a drag moves nothing more, but is a scroll action of its own.
  connect(bar, &QScrollBar::sliderReleased, this, &TScrollBoxEx::RaiseScroll);
}

void TScrollBoxEx::RaiseScroll() {
  if (OnScroll) OnScroll(this);
}

}  // namespace tkv::ui
