#include "ui/RangeHistogram.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/Toolkit.h"

namespace tkv::ui {

namespace {

constexpr int kSide = 8;          // room left and right of the plot, for the handles' grips
constexpr int kStripHeight = 10;  // the colours under the bars
constexpr int kGrip = 6;          // half the width of a handle's grip
constexpr int kReach = 6;         // how near a press must be to take a handle

}  // namespace

RangeHistogram::RangeHistogram(QWidget* parent) : QWidget(parent) {
  setFont(FormFont());
  setMouseTracking(false);
  setCursor(Qt::SizeHorCursor);
}

void RangeHistogram::Show(std::vector<std::int64_t> histogram, const DisplayRule& rule,
                          CountRange range) {
  histogram_ = std::move(histogram);
  rule_ = rule;
  range_ = range;
  top_ = std::max({1, static_cast<int>(histogram_.size()) - 1, static_cast<int>(range.High)});
  update();
}

QRect RangeHistogram::Plot() const {
  const int labels = fontMetrics().height() + 2;
  return QRect(kSide, 2, std::max(2, width() - 2 * kSide),
               std::max(2, height() - 4 - kStripHeight - kGrip - labels));
}

int RangeHistogram::XOf(double count) const {
  const QRect plot = Plot();
  // Each count has a column of width / (top + 1); x is its centre.
  return plot.left() +
         static_cast<int>(std::floor((count + 0.5) * plot.width() / (double(top_) + 1)));
}

int RangeHistogram::CountAtX(int x) const {
  const QRect plot = Plot();
  const double count = std::floor((x - plot.left()) * (double(top_) + 1) / plot.width());
  return static_cast<int>(std::clamp(count, 0.0, double(top_)));
}

QSize RangeHistogram::sizeHint() const {
  return QSize(280, 170);
}

QSize RangeHistogram::minimumSizeHint() const {
  return QSize(160, 100);
}

void RangeHistogram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const QRect plot = Plot();
  painter.fillRect(plot, palette().window());
  if (!rule_) return;
  // Bars: the pixels of the counts in each column, on a log scale.
  std::int64_t most = 1;
  for (const std::int64_t pixels : histogram_) most = std::max(most, pixels);
  const double scale = plot.height() / std::log10(1.0 + most);
  const QColor bar = palette().mid().color();
  for (int x = plot.left(); x <= plot.right(); ++x) {
    const int first = CountAtX(x);
    const int last = std::max(first, CountAtX(x + 1) - 1);
    std::int64_t pixels = 0;
    for (int c = first; c <= last && c < static_cast<int>(histogram_.size()); ++c)
      pixels += histogram_[static_cast<std::size_t>(c)];
    if (pixels == 0) continue;
    const int h = std::max(1, static_cast<int>(std::lround(std::log10(1.0 + pixels) * scale)));
    painter.fillRect(QRect(x, plot.bottom() + 1 - h, 1, h), bar);
  }
  // The colour of every count under its bar.
  const int stripTop = plot.bottom() + 2;
  for (int x = plot.left(); x <= plot.right(); ++x) {
    const Pixel p = rule_->ColourOf(static_cast<std::uint16_t>(CountAtX(x)));
    painter.fillRect(QRect(x, stripTop, 1, kStripHeight), QColor(p.Red, p.Green, p.Blue));
  }
  // The handles: a line over the plot and a grip under the strip, with the
  // count beside.
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor handle = palette().highlight().color();
  const int gripTop = stripTop + kStripHeight + 1;
  for (const int count : {int(range_.Low), int(range_.High)}) {
    const int x = XOf(count);
    painter.setPen(QPen(handle, 1));
    painter.drawLine(x, plot.top(), x, stripTop + kStripHeight);
    QPainterPath grip;
    grip.moveTo(x, gripTop);
    grip.lineTo(x - kGrip, gripTop + kGrip);
    grip.lineTo(x + kGrip, gripTop + kGrip);
    grip.closeSubpath();
    painter.fillPath(grip, handle);
    const QString text = QString::number(count);
    const int textWidth = fontMetrics().horizontalAdvance(text);
    const int textX = std::clamp(x - textWidth / 2, 0, width() - textWidth);
    painter.setPen(palette().windowText().color());
    painter.drawText(textX, gripTop + kGrip + fontMetrics().ascent() + 1, text);
  }
}

void RangeHistogram::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rule_) return QWidget::mousePressEvent(event);
  const int x = event->position().toPoint().x();
  const int low = XOf(range_.Low), high = XOf(range_.High);
  // The handle within reach, or else the nearer one; the high one when both
  // sit together and the press is to their right.
  if (std::abs(x - high) <= kReach && (x >= high || std::abs(x - high) < std::abs(x - low)))
    dragged_ = Handle::High;
  else if (std::abs(x - low) <= kReach)
    dragged_ = Handle::Low;
  else
    dragged_ = std::abs(x - low) < std::abs(x - high) ? Handle::Low : Handle::High;
  MoveHandle(x);
}

void RangeHistogram::mouseMoveEvent(QMouseEvent* event) {
  if (dragged_ == Handle::None) return QWidget::mouseMoveEvent(event);
  MoveHandle(event->position().toPoint().x());
}

void RangeHistogram::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || dragged_ == Handle::None)
    return QWidget::mouseReleaseEvent(event);
  MoveHandle(event->position().toPoint().x());
  dragged_ = Handle::None;
}

void RangeHistogram::MoveHandle(int x) {
  CountRange range = range_;
  const int count = CountAtX(x);
  if (dragged_ == Handle::Low)
    range.Low = static_cast<std::uint16_t>(std::min(count, range.High - 1));
  else
    range.High = static_cast<std::uint16_t>(std::max(count, range.Low + 1));
  if (range == range_) return;
  range_ = range;
  update();
  if (OnRangeDragged) OnRangeDragged(range_);
}

}  // namespace tkv::ui
