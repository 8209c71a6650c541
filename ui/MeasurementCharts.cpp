#include "ui/MeasurementCharts.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "core/Histogram.h"
#include "core/Profile.h"
#include "core/SafeWrite.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/RegionList.h"

namespace tkv::ui {

namespace {

const char* const kImageNames[ViewCount] = {"Image 1", "Image 2", "Image 3"};
const QColor kImageColours[ViewCount] = {QColor(200, 40, 40), QColor(40, 110, 220),
                                         QColor(30, 150, 60)};

std::span<const std::uint8_t> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())};
}

QChartView* MakeChartView(const char* name) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* view = new QChartView(chart);
  view->setObjectName(QLatin1String(name));
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

QLineSeries* AddSeries(QChart* chart, const QString& name, const QColor& colour) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setColor(colour);
  chart->addSeries(series);
  return series;
}

// Shows or hides a series' entry in its chart's legend: an image that holds
// nothing is not named there.
void ShowInLegend(QChart* chart, QAbstractSeries* series, bool shown) {
  for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(shown);
}

// The chart's axes, made once: updates only replace the points and ranges,
// which costs far less than building a chart again.
template <class YAxis>
std::pair<QValueAxis*, YAxis*> AttachAxes(QChart* chart) {
  auto* x = new QValueAxis;
  auto* y = new YAxis;
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  return {x, y};
}

// Ranges that hold every point (a little room above), or 0..1 for none.
void FitRanges(QValueAxis* x, QValueAxis* y, const std::vector<QList<QPointF>>& lists) {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  bool any = false;
  for (const QList<QPointF>& points : lists) {
    for (const QPointF& p : points) {
      if (!any) x0 = x1 = p.x(), y0 = std::min(0.0, p.y()), y1 = p.y();
      any = true;
      x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
  }
  if (x1 <= x0) x1 = x0 + 1;
  if (y1 <= y0) y1 = y0 + 1;
  x->setRange(x0, x1);
  y->setRange(y0, y1 + (y1 - y0) * 0.05);
}

// "image" before the core's columns, and the image's name before each row.
TableRow WithImageColumn(TableRow header) {
  header.insert(header.begin(), std::string("image"));
  return header;
}

void AppendRows(std::vector<TableRow>& to, ViewId view, std::vector<TableRow> rows) {
  for (TableRow& row : rows) {
    row.insert(row.begin(), std::string(kImageNames[view - 1]));
    to.push_back(std::move(row));
  }
}

}  // namespace

MeasurementCharts::MeasurementCharts(Dialogs& dialogs, QObject* parent)
    : QObject(parent), dialogs_(dialogs) {
  auto page = [this](QWidget*& tab, std::initializer_list<QWidget*> widgets, const char* pngName,
                     void (MeasurementCharts::*png)(), const char* csvName,
                     void (MeasurementCharts::*csv)()) {
    tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    for (QWidget* widget : widgets) layout->addWidget(widget, widget->inherits("QChartView"));
    auto* buttons = new QHBoxLayout;
    for (auto [name, text, command] : {std::tuple{pngName, QStringLiteral("PNG保存..."), png},
                                       std::tuple{csvName, QStringLiteral("CSV保存..."), csv}}) {
      auto* button = new QPushButton(text, tab);
      button->setObjectName(QLatin1String(name));
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, command);
      buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
  };
  histogramView_ = MakeChartView("HistogramChart");
  histogramCaption_ = new QLabel;
  histogramCaption_->setWordWrap(true);
  page(histogramTab_, {histogramView_, histogramCaption_}, "HistogramPngButton",
       &MeasurementCharts::SaveHistogramPng, "HistogramCsvButton",
       &MeasurementCharts::SaveHistogramCsv);
  profileView_ = MakeChartView("ProfileChart");
  rowView_ = MakeChartView("RowChart");
  profileCaption_ = new QLabel;
  page(profileTab_, {profileCaption_, profileView_, rowView_}, "ProfilePngButton",
       &MeasurementCharts::SaveProfilePng, "ProfileCsvButton", &MeasurementCharts::SaveProfileCsv);
  rowView_->hide();

  for (ViewId view = 1; view <= ViewCount; ++view) {
    const QString name = QString::fromLatin1(kImageNames[view - 1]);
    const QColor colour = kImageColours[view - 1];
    histogramSeries_[view - 1] = AddSeries(HistogramChart(), name, colour);
    profileSeries_[view - 1] = AddSeries(ProfileChart(), name, colour);
    rowSeries_[view - 1] = AddSeries(RowChart(), name, colour);
  }
  for (ViewId view = 1; view <= ViewCount; ++view) {
    QLineSeries* mark = AddSeries(
        HistogramChart(), QString::fromLatin1(kImageNames[view - 1]) + QStringLiteral(" 飽和"),
        kImageColours[view - 1]);
    QPen pen = mark->pen();
    pen.setStyle(Qt::DashLine);
    mark->setPen(pen);
    saturationSeries_[view - 1] = mark;
  }
  std::tie(histogramX_, histogramY_) = AttachAxes<QLogValueAxis>(HistogramChart());
  histogramX_->setTitleText(QStringLiteral("カウント"));
  histogramX_->setLabelFormat(QStringLiteral("%d"));
  histogramY_->setTitleText(QStringLiteral("画素数"));
  histogramY_->setLabelFormat(QStringLiteral("%g"));
  std::tie(profileX_, profileY_) = AttachAxes<QValueAxis>(ProfileChart());
  std::tie(rowX_, rowY_) = AttachAxes<QValueAxis>(RowChart());
  rowX_->setTitleText(QStringLiteral("y"));
  rowX_->setLabelFormat(QStringLiteral("%d"));
  rowY_->setTitleText(QStringLiteral("フォトン数"));
}

QChart* MeasurementCharts::HistogramChart() const {
  return histogramView_->chart();
}
QChart* MeasurementCharts::ProfileChart() const {
  return profileView_->chart();
}
QChart* MeasurementCharts::RowChart() const {
  return rowView_->chart();
}
QString MeasurementCharts::HistogramCaption() const {
  return histogramCaption_->text();
}
QString MeasurementCharts::ProfileCaption() const {
  return profileCaption_->text();
}

void MeasurementCharts::UpdateHistogram(const ImageWorkspace& workspace) {
  histogramHeader_ = WithImageColumn(HistogramHeader());
  histogramRows_.clear();
  std::int64_t mostPixels = 1;
  int largestShown = 1;
  QString largest = QStringLiteral("最大カウント");
  QString saturation = QStringLiteral("飽和レベル (shifter の描画が最も明るくなるカウント)");
  std::array<int, ViewCount> levels{};
  for (ViewId view = 1; view <= ViewCount; ++view) {
    // An image that holds nothing has no curve, mark, row or caption.
    if (!HoldsImage(workspace, view)) {
      histogramSeries_[view - 1]->clear();
      continue;
    }
    const std::vector<std::int64_t> histogram = CountHistogram(PlaneOf(workspace, view));
    QList<QPointF> points;
    // A log scale has no place for 0: counts no pixel holds are left out.
    for (std::size_t count = 0; count < histogram.size(); ++count) {
      if (histogram[count] == 0) continue;
      points << QPointF(static_cast<double>(count), static_cast<double>(histogram[count]));
      mostPixels = std::max(mostPixels, histogram[count]);
    }
    histogramSeries_[view - 1]->replace(points);
    const int largestCount = static_cast<int>(histogram.size()) - 1;
    const int shifter = workspace.SettingsOf(view).Shifter;
    levels[view - 1] = SaturationCount(shifter);
    largestShown = std::max({largestShown, largestCount, levels[view - 1]});
    largest +=
        QStringLiteral("  %1: %2").arg(QLatin1String(kImageNames[view - 1])).arg(largestCount);
    saturation += QStringLiteral("  %1 (shifter %2): %3")
                      .arg(QLatin1String(kImageNames[view - 1]))
                      .arg(shifter)
                      .arg(levels[view - 1]);
    AppendRows(histogramRows_, view, HistogramRows(histogram));
  }
  for (ViewId view = 1; view <= ViewCount; ++view) {
    const bool holds = HoldsImage(workspace, view);
    if (holds)
      saturationSeries_[view - 1]->replace(
          {QPointF(levels[view - 1], 0.5), QPointF(levels[view - 1], mostPixels * 2.0)});
    else
      saturationSeries_[view - 1]->clear();
    ShowInLegend(HistogramChart(), histogramSeries_[view - 1], holds);
    ShowInLegend(HistogramChart(), saturationSeries_[view - 1], holds);
  }
  histogramX_->setRange(0, largestShown + 1);
  histogramY_->setRange(0.5, mostPixels * 2.0);
  histogramCaption_->setText(largest + QStringLiteral("\n") + saturation);
}

void MeasurementCharts::UpdateProfile(const ImageWorkspace& workspace, const RegionList& regions) {
  profileRows_.clear();
  rowRows_.clear();
  profileHeader_.clear();
  rowHeader_.clear();
  std::vector<QList<QPointF>> profilePoints(ViewCount), rowPoints(ViewCount);
  const std::optional<std::size_t> selected = regions.Selected();
  const Shape* shape = selected ? &regions.Regions()[*selected].Geometry : nullptr;
  if (!shape) {
    profileCaption_->setText(QStringLiteral("線か矩形の領域を選択してください。"));
  } else if (const auto* line = std::get_if<LineShape>(shape)) {
    profileCaption_->setText(QStringLiteral("%1 の断面: 始点からの距離ごとの平均カウント")
                                 .arg(regions.Caption(*selected)));
    profileHeader_ = WithImageColumn(ProfileHeader());
    profileX_->setTitleText(QStringLiteral("距離 (画素)"));
    profileY_->setTitleText(QStringLiteral("平均カウント"));
    for (ViewId view = 1; view <= ViewCount; ++view) {
      if (!HoldsImage(workspace, view)) continue;
      std::vector<TableRow> table;
      for (const ProfileStep& step : LineProfile(PlaneOf(workspace, view), *line)) {
        if (step.Mean) profilePoints[view - 1] << QPointF(step.Distance, *step.Mean);
        table.push_back(ProfileRow(step));
      }
      AppendRows(profileRows_, view, std::move(table));
    }
  } else {
    profileCaption_->setText(QStringLiteral("%1 の射影: 列ごと (上) と行ごと (下) のフォトン数")
                                 .arg(regions.Caption(*selected)));
    profileHeader_ = WithImageColumn(ProjectionHeader("x"));
    rowHeader_ = WithImageColumn(ProjectionHeader("y"));
    profileX_->setTitleText(QStringLiteral("x"));
    profileY_->setTitleText(QStringLiteral("フォトン数"));
    for (ViewId view = 1; view <= ViewCount; ++view) {
      if (!HoldsImage(workspace, view)) continue;
      const Projections projections = ProjectShape(PlaneOf(workspace, view), *shape);
      for (auto [projection, points, table] :
           {std::tuple{&projections.Columns, &profilePoints[view - 1], &profileRows_},
            std::tuple{&projections.Rows, &rowPoints[view - 1], &rowRows_}}) {
        for (std::size_t i = 0; i < projection->Photons.size(); ++i)
          *points << QPointF(projection->First + static_cast<double>(i),
                             static_cast<double>(projection->Photons[i]));
        AppendRows(*table, view, ProjectionRows(*projection));
      }
    }
  }
  for (ViewId view = 1; view <= ViewCount; ++view) {
    profileSeries_[view - 1]->replace(profilePoints[view - 1]);
    rowSeries_[view - 1]->replace(rowPoints[view - 1]);
    ShowInLegend(ProfileChart(), profileSeries_[view - 1], HoldsImage(workspace, view));
    ShowInLegend(RowChart(), rowSeries_[view - 1], HoldsImage(workspace, view));
  }
  FitRanges(profileX_, profileY_, profilePoints);
  FitRanges(rowX_, rowY_, rowPoints);
  rowView_->setVisible(!rowHeader_.empty());
}

std::string MeasurementCharts::HistogramCsv() const {
  return FormatTable(histogramHeader_, histogramRows_, TableSeparator::Comma);
}

std::string MeasurementCharts::ProfileCsv() const {
  if (profileHeader_.empty()) return {};
  std::string text = FormatTable(profileHeader_, profileRows_, TableSeparator::Comma);
  if (!rowHeader_.empty()) text += "\n" + FormatTable(rowHeader_, rowRows_, TableSeparator::Comma);
  return text;
}

void MeasurementCharts::SaveHistogramPng() {
  SavePng(histogramView_, histogramTab_);
}
void MeasurementCharts::SaveHistogramCsv() {
  SaveCsv(HistogramCsv(), histogramTab_);
}
void MeasurementCharts::SaveProfilePng() {
  // The profile page as a whole: both projections when there are two.
  SavePng(nullptr, profileTab_);
}
void MeasurementCharts::SaveProfileCsv() {
  SaveCsv(ProfileCsv(), profileTab_);
}

void MeasurementCharts::SavePng(QChartView* view, QWidget* owner) {
  const std::optional<QString> asked =
      dialogs_.AskSaveFileName(owner, lastFile_, QStringLiteral("png"));
  if (!asked) return;
  const QString name = WithDefaultExt(*asked, QStringLiteral("png"));
  lastFile_ = name;
  QWidget* shown = view ? static_cast<QWidget*>(view) : owner;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  try {
    if (!shown->grab().save(&buffer, "PNG"))
      throw std::runtime_error("the picture could not be encoded");
    WriteFileContents(QFile::encodeName(name).toStdString(), Bytes(bytes));
  } catch (const std::exception& error) {
    dialogs_.ShowMessage(QStringLiteral("図を保存できません: %1\n%2")
                             .arg(name, QString::fromStdString(error.what())));
  }
}

void MeasurementCharts::SaveCsv(const std::string& text, QWidget* owner) {
  const std::optional<QString> asked =
      dialogs_.AskSaveFileName(owner, lastFile_, QStringLiteral("csv"));
  if (!asked) return;
  const QString name = WithDefaultExt(*asked, QStringLiteral("csv"));
  lastFile_ = name;
  try {
    WriteFileContents(QFile::encodeName(name).toStdString(),
                      Bytes(QByteArray::fromStdString(text)));
  } catch (const std::exception& error) {
    dialogs_.ShowMessage(QStringLiteral("データを保存できません: %1\n%2")
                             .arg(name, QString::fromStdString(error.what())));
  }
}

}  // namespace tkv::ui
