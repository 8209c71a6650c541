#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/LightCurve.h"
#include "core/LightCurveTable.h"
#include "core/Region.h"

class QChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QValueAxis;

namespace tkv::ui {

class ErrorBarChartView;
class SeriesWindow;

// The kinetics page of the "系列" window: the light curves of the regions
// drawn on the main views over the series shown, per bin or moving sum of
// frames, at a chosen confidence level, with or without a frame interval.
// One curve per region of photons, net photons or rate against time, the
// interval as error bars, and the change point of each region marked by a
// dashed line; the table and the change points saved as tkvtool series
// writes them, the chart as PNG.
class SeriesKinetics : public QWidget {
 public:
  // What the curves show.
  enum class Quantity { Photons, Net, Rate };

  explicit SeriesKinetics(SeriesWindow& window);

  // Measures the regions drawn now over the series ("計算"), off the
  // window's thread; the chart follows when it is done.
  void Compute();
  bool HasResult() const { return photons_.has_value(); }

  // The table and the change points as `tkvtool series` and its --changes
  // write them.
  std::string TableCsv() const;
  std::string ChangesCsv() const;
  const std::vector<ChangePoint>& Changes() const { return changes_; }

  void ShowQuantity(Quantity quantity);
  void SaveCsv();
  void SaveChangesCsv();
  void SavePng();

  QComboBox* RowKind() const { return rowKind_; }
  QSpinBox* Width() const { return width_; }
  QLineEdit* Interval() const { return interval_; }
  QComboBox* Confidence() const { return confidence_; }
  QSpinBox* Baseline() const { return baseline_; }
  QComboBox* QuantityChoice() const { return quantity_; }
  QPushButton* ComputeButton() const { return compute_; }
  QChart* Chart() const;
  ErrorBarChartView* ChartView() const { return view_; }
  // The curve of region `region` (from 0) and its change-point line; null
  // when the region has no curve of the quantity shown.
  QLineSeries* CurveOf(std::size_t region) const;
  QLineSeries* ChangeLineOf(std::size_t region) const;
  QLabel* Caption() const { return caption_; }

 private:
  void Redraw();
  void SaveText(const std::string& text);
  std::optional<LightCurveOptions> OptionsFromControls();

  SeriesWindow& window_;
  QComboBox* rowKind_;
  QSpinBox* width_;
  QLineEdit* interval_;
  QComboBox* confidence_;
  QSpinBox* baseline_;
  QComboBox* quantity_;
  QPushButton* compute_;
  ErrorBarChartView* view_;
  QLabel* caption_;
  QValueAxis* xAxis_ = nullptr;
  QValueAxis* yAxis_ = nullptr;

  // The last result: the photons, the regions and options it was made with.
  std::optional<SeriesPhotons> photons_;
  std::vector<Region> regions_;
  QStringList captions_;  // how the window named the regions then
  LightCurveOptions options_;
  std::vector<LightCurvePoint> points_;  // row after row, regions in order
  std::vector<ChangePoint> changes_;
  std::vector<QLineSeries*> curves_, changeLines_;
  QString lastFile_;
};

}  // namespace tkv::ui
