#pragma once

#include <QtCharts/QChartView>
#include <vector>

class QXYSeries;

namespace tkv::ui {

// A chart view that draws an error bar at every point of the series given
// bars: a vertical line from the point's low to its high value, with short
// caps, in the series' colour. Qt Charts has no error bars of its own.
class ErrorBarChartView : public QChartView {
 public:
  explicit ErrorBarChartView(QChart* chart, QWidget* parent = nullptr);

  struct Bar {
    double X = 0;
    double Low = 0;
    double High = 0;
  };

  // The bars of `series` (a series of the chart); replaces any it had.
  void SetBars(QXYSeries* series, std::vector<Bar> bars);
  void ClearBars();
  // The bars given to `series`; empty when none.
  const std::vector<Bar>& BarsOf(const QXYSeries* series) const;

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  std::vector<std::pair<QXYSeries*, std::vector<Bar>>> bars_;
};

}  // namespace tkv::ui
