#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ImageWorkspace.h"
#include "core/MeasurementTable.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;
class QWidget;

namespace tkv::ui {

class Dialogs;
class RegionList;

// The charts of the "測定" window, each on a page of its own:
// - the histograms of the three images on one chart, pixels per count on a
//   log scale, with each view's saturation level marked: the smallest count
//   its shifter draws at full brightness (SaturationCount: 2^shifter up to
//   shifter 7, 255 · 2^(shifter − 8) from 8 on); the largest counts are named
//   below the chart;
// - the profile of the selected region on the three images: a line's mean
//   count per step along it, or, for any other shape (a box above all), its
//   photons per column and per row.
// Each page saves its chart as PNG and its data as CSV.
class MeasurementCharts : public QObject {
 public:
  MeasurementCharts(Dialogs& dialogs, QObject* parent);

  QWidget* HistogramTab() const { return histogramTab_; }
  QWidget* ProfileTab() const { return profileTab_; }

  void UpdateHistogram(const ImageWorkspace& workspace);
  void UpdateProfile(const ImageWorkspace& workspace, const RegionList& regions);

  QChart* HistogramChart() const;
  QChart* ProfileChart() const;  // a line's profile, or a shape's columns
  QChart* RowChart() const;      // a shape's rows; hidden for a line
  QString HistogramCaption() const;
  QString ProfileCaption() const;

  // The data of a page as CSV: an "image" column, then the core's columns.
  std::string HistogramCsv() const;
  std::string ProfileCsv() const;

  // The commands of the pages' buttons.
  void SaveHistogramPng();
  void SaveHistogramCsv();
  void SaveProfilePng();
  void SaveProfileCsv();

 private:
  void SavePng(QChartView* view, QWidget* owner);
  void SaveCsv(const std::string& text, QWidget* owner);

  Dialogs& dialogs_;
  QWidget* histogramTab_;
  QWidget* profileTab_;
  QChartView* histogramView_;
  QChartView* profileView_;
  QChartView* rowView_;
  QLabel* histogramCaption_;
  QLabel* profileCaption_;
  std::array<QLineSeries*, ViewCount> histogramSeries_{}, saturationSeries_{}, profileSeries_{},
      rowSeries_{};
  QValueAxis* histogramX_ = nullptr;
  QLogValueAxis* histogramY_ = nullptr;
  QValueAxis *profileX_ = nullptr, *profileY_ = nullptr, *rowX_ = nullptr, *rowY_ = nullptr;
  QString lastFile_;

  std::vector<TableRow> histogramRows_;
  TableRow histogramHeader_;
  std::vector<TableRow> profileRows_;  // a line's steps, or the columns
  TableRow profileHeader_;
  std::vector<TableRow> rowRows_;  // the rows of a projection
  TableRow rowHeader_;
};

}  // namespace tkv::ui
