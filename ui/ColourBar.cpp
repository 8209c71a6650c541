#include "ui/ColourBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Toolkit.h"

namespace tkv::ui {

namespace {

constexpr int kLeft = 4;
constexpr int kStripWidth = 16;
constexpr int kSwatchHeight = 14;
constexpr int kSwatchGap = 10;  // between the strip and the square of 0
constexpr int kMostLabelsBetween = 8;

QColor ColourOf(const Pixel& p) {
  return QColor(p.Red, p.Green, p.Blue);
}

}  // namespace

ColourBar::ColourBar(QWidget* parent) : QWidget(parent) {
  setFont(FormFont());
  setMinimumHeight(100);
}

void ColourBar::SetMapping(const DisplayRule& rule, const ColourBarAxis& axis) {
  rule_ = rule;
  axis_ = axis;
  ChooseLabels();
  update();
}

void ColourBar::ChooseLabels() {
  // Labels at least four text lines apart, so that they never crowd.
  const int room = Strip().height() / (4 * fontMetrics().height());
  labels_ = ColourBarLabels(axis_, std::clamp(room - 1, 1, kMostLabelsBetween));
}

QRect ColourBar::Strip() const {
  // Half a label of room above the top row and below the bottom one (or the
  // square of 0), where their labels are centred.
  const int margin = fontMetrics().height() / 2 + 1;
  const int below = axis_.Ends.Low == 0 ? margin : margin + kSwatchGap + kSwatchHeight;
  return QRect(kLeft, margin, kStripWidth, std::max(2, height() - margin - below));
}

QRect ColourBar::ZeroSwatch() const {
  if (axis_.Ends.Low == 0) return {};
  const QRect strip = Strip();
  return QRect(strip.left(), strip.bottom() + 1 + kSwatchGap, kStripWidth, kSwatchHeight);
}

int ColourBar::RowOf(double count) const {
  const QRect strip = Strip();
  const double at = BarPositionOfCount(axis_, count);
  return strip.bottom() - static_cast<int>(std::lround(at * (strip.height() - 1)));
}

QSize ColourBar::sizeHint() const {
  const int labels = fontMetrics().horizontalAdvance(QStringLiteral("65535"));
  return QSize(kLeft + kStripWidth + 8 + labels + 4, 256);
}

QSize ColourBar::minimumSizeHint() const {
  return QSize(sizeHint().width(), 100);
}

void ColourBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ChooseLabels();
}

void ColourBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!rule_) return;
  const QRect strip = Strip();
  // Row by row, each in the colour of the count at its place.
  const int rows = strip.height();
  for (int r = 0; r < rows; ++r) {
    const double at = rows > 1 ? double(rows - 1 - r) / (rows - 1) : 0;
    const std::uint16_t count = CountAtBarPosition(axis_, at);
    painter.fillRect(QRect(strip.left(), strip.top() + r, strip.width(), 1),
                     ColourOf(rule_->ColourOf(count)));
  }
  // Frames drawn outside the coloured pixels, which stay the colours they show.
  painter.setPen(palette().windowText().color());
  painter.drawRect(strip.adjusted(-1, -1, 0, 0));
  const QFontMetrics metrics = fontMetrics();
  const int textX = strip.right() + 8;
  auto label = [&](int y, const QString& text) {
    painter.drawLine(strip.right() + 2, y, strip.right() + 5, y);
    painter.drawText(textX, y + (metrics.ascent() - metrics.descent()) / 2, text);
  };
  for (const std::uint16_t count : labels_) label(RowOf(count), QString::number(count));
  if (const QRect swatch = ZeroSwatch(); !swatch.isEmpty()) {
    painter.fillRect(swatch, ColourOf(rule_->ColourOf(0)));
    painter.drawRect(swatch.adjusted(-1, -1, 0, 0));
    label(swatch.center().y(), QStringLiteral("0"));
  }
}

}  // namespace tkv::ui
