#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ImageWorkspace.h"
#include "core/MeasurementTable.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QDoubleSpinBox;
class QImage;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;
class QWidget;

namespace tkv::ui {

class Dialogs;
class RegionList;

// The charts of the "測定" window, each on a page of its own:
// - the histograms of the images on one chart, pixels per count on a log or
//   a linear scale, of the whole images or of the selected region alone;
//   the x axis spans the counts there are, and each view's saturation level
//   (SaturationCount: the smallest count its shifter draws at full
//   brightness) is marked where it falls within, and named below the chart
//   where it falls beyond;
// - the profile of the selected region on the images: a line's mean count
//   per step along it, at a width set on the page (the line's own), or, for
//   any other shape (a box above all), its photons per column and per row.
// Each image has its own colour and line style, so that equal curves stay
// visible; an image nothing was put into has none. Axes are ticked at round
// numbers. Each page saves its chart alone as PNG and its data as CSV.
class MeasurementCharts : public QObject {
 public:
  // The charts show the images of `workspace`; the profile page sets the
  // width of the selected line in `regions`.
  MeasurementCharts(Dialogs& dialogs, const ImageWorkspace& workspace, RegionList& regions,
                    QObject* parent);

  QWidget* HistogramTab() const { return histogramTab_; }
  QWidget* ProfileTab() const { return profileTab_; }

  void UpdateHistogram();
  void UpdateProfile();

  // How the images are named in legends and the CSV's "image" column;
  // "Image N" when not set.
  std::function<QString(ViewId)> TitleOf;
  // Runs when an option of a page changed, so that the page is drawn anew.
  std::function<void()> OnOptionsChanged;

  QChart* HistogramChart() const;
  QChart* ProfileChart() const;  // a line's profile, or a shape's columns
  QChart* RowChart() const;      // a shape's rows; hidden for a line
  QString HistogramCaption() const;
  QString ProfileCaption() const;
  QCheckBox* LogCounts() const { return logCounts_; }
  QCheckBox* RegionOnly() const { return regionOnly_; }
  QDoubleSpinBox* ProfileWidth() const { return profileWidth_; }

  // The data of a page as CSV: an "image" column, then the core's columns.
  std::string HistogramCsv() const;
  std::string ProfileCsv() const;
  // The picture "PNG保存..." writes: the page's chart (both of a
  // projection's), without the page's captions and buttons.
  QImage HistogramPicture() const;
  QImage ProfilePicture() const;

  // The commands of the pages' buttons.
  void SaveHistogramPng();
  void SaveHistogramCsv();
  void SaveProfilePng();
  void SaveProfileCsv();

 private:
  QString Title(ViewId view) const;
  void SavePng(const QImage& picture, QWidget* owner);
  void SaveCsv(const std::string& text, QWidget* owner);
  void UseCountAxis(QAbstractAxis* axis);
  void ProfileWidthTyped(double width);

  Dialogs& dialogs_;
  const ImageWorkspace& workspace_;
  RegionList& regions_;
  QWidget* histogramTab_;
  QWidget* profileTab_;
  QChartView* histogramView_;
  QChartView* profileView_;
  QChartView* rowView_;
  QLabel* histogramCaption_;
  QLabel* profileCaption_;
  QCheckBox* logCounts_;
  QCheckBox* regionOnly_;
  QDoubleSpinBox* profileWidth_;
  std::array<QLineSeries*, ViewCount> histogramSeries_{}, saturationSeries_{}, profileSeries_{},
      rowSeries_{};
  QValueAxis* histogramX_ = nullptr;
  QLogValueAxis* histogramLogY_ = nullptr;
  QValueAxis* histogramLinearY_ = nullptr;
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
