/*
 * Keeps a list of bars for each series and paints them over the chart. Setting or clearing bars
 * only stores them and asks for a repaint; drawForeground turns values into positions anew each
 * time, so the bars follow a change of axis range or size. The series are held as plain pointers
 * and read while painting, so clear the bars before a series is deleted.
 */
#include "ui/ErrorBarChartView.h"

#include <QPainter>
#include <QtCharts/QXYSeries>

namespace tkv::ui {

ErrorBarChartView::ErrorBarChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {}

void ErrorBarChartView::SetBars(QXYSeries* series, std::vector<Bar> bars) {
  for (auto& [owner, list] : bars_) {
    if (owner == series) {
      list = std::move(bars);
      viewport()->update();
      return;
    }
  }
  bars_.emplace_back(series, std::move(bars));
  viewport()->update();
}

void ErrorBarChartView::ClearBars() {
  bars_.clear();
  viewport()->update();
}

const std::vector<ErrorBarChartView::Bar>& ErrorBarChartView::BarsOf(
    const QXYSeries* series) const {
  // Static, because a reference to it is returned.
  static const std::vector<Bar> none;
  for (const auto& [owner, list] : bars_)
    if (owner == series) return list;
  return none;
}

void ErrorBarChartView::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  QChart* plot = chart();
  const QRectF area = plot->plotArea();
  painter->save();
  // Cuts off what lies beyond the axis range.
  painter->setClipRect(plot->mapToScene(area).boundingRect());
  constexpr double Cap = 3;
  for (const auto& [series, bars] : bars_) {
    if (!series->isVisible()) continue;
    painter->setPen(QPen(series->color(), 1));
    for (const Bar& bar : bars) {
      const QPointF low = plot->mapToScene(plot->mapToPosition({bar.X, bar.Low}, series));
      const QPointF high = plot->mapToScene(plot->mapToPosition({bar.X, bar.High}, series));
      painter->drawLine(low, high);
      painter->drawLine(low - QPointF(Cap, 0), low + QPointF(Cap, 0));
      painter->drawLine(high - QPointF(Cap, 0), high + QPointF(Cap, 0));
    }
  }
  painter->restore();
}

}  // namespace tkv::ui
