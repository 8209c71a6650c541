#include "ui/StdControls.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

namespace tkv::ui {

TLabel::TLabel(QWidget* parent, const QString& caption) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  SetCaption(caption);
}

void TLabel::SetCaption(const QString& caption) {
  setText(caption);
  setToolTip(caption);
  adjustSize();
  FitToRoom();
}

void TLabel::SetRoom(int width, LabelFit fit) {
  room_ = width;
  fit_ = fit;
  adjustSize();
  FitToRoom();
}

void TLabel::FitToRoom() {
  if (fit_ != LabelFit::Grow && room_ > 0 && width() > room_) resize(room_, height());
}

QFont TLabel::DrawnFont() const {
  QFont drawn = font();
  if (fit_ != LabelFit::Narrow || QFontMetrics(drawn).horizontalAdvance(text()) <= width())
    return drawn;
  // Condensed first, where the font can be; then smaller, down to 6 pixels.
  for (int stretch = 95; stretch >= 50; stretch -= 5) {
    drawn.setStretch(stretch);
    if (QFontMetrics(drawn).horizontalAdvance(text()) <= width()) return drawn;
  }
  const int size = drawn.pixelSize() > 0 ? drawn.pixelSize() : QFontInfo(drawn).pixelSize();
  for (int pixels = size - 1; pixels >= 6; --pixels) {
    drawn.setPixelSize(pixels);
    if (QFontMetrics(drawn).horizontalAdvance(text()) <= width()) return drawn;
  }
  return drawn;
}

QString TLabel::DrawnText() const {
  if (fit_ != LabelFit::ElideMiddle) return text();
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, width());
}

void TLabel::paintEvent(QPaintEvent* event) {
  const QFont drawnFont = DrawnFont();
  const QString drawnText = DrawnText();
  if (drawnFont == font() && drawnText == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(drawnFont);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), drawnText);
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // Typed text never becomes a new item, and the selection by typed text is
  // ours (below), not Qt's completer.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  // Qt selects the item that matches the edit text when an edit is finished,
  // and reports it as the user's choice: at start-up that would be item "8"
  // on Enter or on leaving the box, and also while the window is destroyed.
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(this, &QComboBox::activated, this, &TComboBox::Select);
  connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::SelectByTypedText);
}

void TComboBox::SetItemIndex(int index) {
  setCurrentIndex(index);
}

void TComboBox::SelectByTypedText(const QString& text) {
  if (text.isEmpty()) return;
  const int index = findText(text, Qt::MatchStartsWith);
  if (index < 0) return;
  // Show the whole item with the part not typed selected, so that typing on
  // replaces it.
  setCurrentIndex(index);
  const QString full = itemText(index);
  lineEdit()->setText(full);
  lineEdit()->setSelection(full.size(), text.size() - full.size());
  emit Select();
}

}  // namespace tkv::ui
