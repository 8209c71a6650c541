#include "ui/ColourBar.h"

#include <QPainter>

#include "ui/Toolkit.h"

namespace tkv::ui {

namespace {

constexpr int kTickCount = 5;
constexpr int kStripWidth = 16;
constexpr int kMargin = 8;  // above and below the strip: room for half a label

}  // namespace

ColourBar::ColourBar(QWidget* parent) : QWidget(parent) {
  setFont(FormFont());
  setMinimumHeight(80);
}

void ColourBar::SetRule(const DisplayRule& rule) {
  colours_ = rule.Colours();
  ticks_ = ColourBarTicks(rule, kTickCount);
  update();
}

QRect ColourBar::Strip() const {
  return QRect(4, kMargin, kStripWidth, std::max(1, height() - 2 * kMargin));
}

QSize ColourBar::sizeHint() const {
  return QSize(4 + kStripWidth + 6 + fontMetrics().horizontalAdvance(QStringLiteral("65535")) + 4,
               256);
}

void ColourBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect strip = Strip();
  // One band per level, from the top (255) down.
  for (int level = 255; level >= 0; --level) {
    const int top = strip.top() + (255 - level) * strip.height() / 256;
    const int bottom = strip.top() + (256 - level) * strip.height() / 256;
    const Pixel& p = colours_[level];
    painter.fillRect(QRect(strip.left(), top, strip.width(), std::max(1, bottom - top)),
                     QColor(p.Red, p.Green, p.Blue));
  }
  painter.setPen(palette().windowText().color());
  painter.drawRect(strip.adjusted(0, 0, -1, -1));
  const QFontMetrics metrics = fontMetrics();
  for (const LevelTick& tick : ticks_) {
    const int y = strip.top() + (255 - tick.Level) * strip.height() / 256 + strip.height() / 512;
    painter.drawLine(strip.right() + 1, y, strip.right() + 4, y);
    painter.drawText(strip.right() + 6, y + metrics.ascent() / 2, QString::number(tick.Count));
  }
}

}  // namespace tkv::ui
