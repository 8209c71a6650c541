/*
 * Lays a child widget over a scroll area's viewport and paints a caption and a focus frame on it.
 * Event filters on the box and its viewport keep it in step: they adjust its size and stacking or
 * ask for a repaint, and paintEvent reads the caption and focus afresh.
 */
#include "ui/ViewDecoration.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

#include "ui/Toolkit.h"

namespace tkv::ui {

ViewDecoration::ViewDecoration(QAbstractScrollArea* box) : QWidget(box->viewport()), box_(box) {
  setObjectName(QStringLiteral("ViewDecoration"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The picture beneath shows through wherever nothing is painted.
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setFont(FormFont());
  setGeometry(box->viewport()->rect());
  // Two filters are needed: the viewport reports its size and new children, the box its focus.
  box->viewport()->installEventFilter(this);
  box->installEventFilter(this);
  raise();
  // A child added to a parent already visible stays hidden until shown.
  show();
}

void ViewDecoration::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  setToolTip(caption);
  update();
}

bool ViewDecoration::Framed() const {
  return box_->hasFocus();
}

bool ViewDecoration::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == box_->viewport()) setGeometry(box_->viewport()->rect());
      break;
    case QEvent::ChildAdded:
      // Stay above the picture, which the box may set after this was made.
      if (watched == box_->viewport()) raise();
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (watched == box_) update();
      break;
    default:
      break;
  }
  return false;
}

void ViewDecoration::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!caption_.isEmpty()) {
    const QFontMetrics metrics = fontMetrics();
    // The 6 extra pixels leave 3 on either side of the centred text.
    const QRect text(3, 3, metrics.horizontalAdvance(caption_) + 6, metrics.height() + 2);
    painter.fillRect(text, QColor(255, 255, 224, 220));
    painter.setPen(Qt::black);
    painter.drawText(text, Qt::AlignCenter, caption_);
  }
  if (Framed()) {
    QPen pen(palette().highlight().color());
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen straddles the outline, so the inset of 1 keeps the whole line inside the
    // widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

}  // namespace tkv::ui
