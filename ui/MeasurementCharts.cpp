#include "ui/MeasurementCharts.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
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

// Empties a chart of its series and axes.
void ClearChart(QChart* chart) {
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
}

QLineSeries* AddSeries(QChart* chart, const QString& name, const QColor& colour,
                       const QList<QPointF>& points) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setColor(colour);
  series->replace(points);
  chart->addSeries(series);
  return series;
}

void AttachAll(QChart* chart, QAbstractAxis* x, QAbstractAxis* y) {
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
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
  QChart* chart = HistogramChart();
  ClearChart(chart);
  histogramHeader_ = WithImageColumn(HistogramHeader());
  histogramRows_.clear();
  std::int64_t mostPixels = 1;
  int largestShown = 1;
  QString largest = QStringLiteral("最大カウント");
  QString saturation = QStringLiteral("飽和レベル (shifter の描画が最も明るくなるカウント)");
  std::array<int, ViewCount> levels{};
  for (ViewId view = 1; view <= ViewCount; ++view) {
    const std::vector<std::int64_t> histogram = CountHistogram(PlaneOf(workspace, view));
    QList<QPointF> points;
    // A log scale has no place for 0: counts no pixel holds are left out.
    for (std::size_t count = 0; count < histogram.size(); ++count) {
      if (histogram[count] == 0) continue;
      points << QPointF(static_cast<double>(count), static_cast<double>(histogram[count]));
      mostPixels = std::max(mostPixels, histogram[count]);
    }
    AddSeries(chart, QString::fromLatin1(kImageNames[view - 1]), kImageColours[view - 1], points);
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
    QLineSeries* mark =
        AddSeries(chart, QStringLiteral("%1 飽和").arg(QLatin1String(kImageNames[view - 1])),
                  kImageColours[view - 1],
                  {QPointF(levels[view - 1], 0.5), QPointF(levels[view - 1], mostPixels * 2.0)});
    QPen pen = mark->pen();
    pen.setStyle(Qt::DashLine);
    mark->setPen(pen);
  }
  auto* x = new QValueAxis;
  x->setTitleText(QStringLiteral("カウント"));
  x->setLabelFormat(QStringLiteral("%d"));
  x->setRange(0, largestShown + 1);
  auto* y = new QLogValueAxis;
  y->setTitleText(QStringLiteral("画素数"));
  y->setLabelFormat(QStringLiteral("%g"));
  y->setRange(0.5, mostPixels * 2.0);
  AttachAll(chart, x, y);
  histogramCaption_->setText(largest + QStringLiteral("\n") + saturation);
}

void MeasurementCharts::UpdateProfile(const ImageWorkspace& workspace, const RegionList& regions) {
  QChart* profile = ProfileChart();
  QChart* rows = RowChart();
  ClearChart(profile);
  ClearChart(rows);
  profileRows_.clear();
  rowRows_.clear();
  profileHeader_.clear();
  rowHeader_.clear();
  const std::optional<std::size_t> selected = regions.Selected();
  if (!selected) {
    profileCaption_->setText(QStringLiteral("線か矩形の領域を選択してください。"));
    rowView_->hide();
    return;
  }
  const Shape& shape = regions.Regions()[*selected].Geometry;
  if (const auto* line = std::get_if<LineShape>(&shape)) {
    profileCaption_->setText(QStringLiteral("%1 の断面: 始点からの距離ごとの平均カウント")
                                 .arg(regions.Caption(*selected)));
    profileHeader_ = WithImageColumn(ProfileHeader());
    for (ViewId view = 1; view <= ViewCount; ++view) {
      const std::vector<ProfileStep> steps = LineProfile(PlaneOf(workspace, view), *line);
      QList<QPointF> points;
      std::vector<TableRow> table;
      for (const ProfileStep& step : steps) {
        if (step.Mean) points << QPointF(step.Distance, *step.Mean);
        table.push_back(ProfileRow(step));
      }
      AddSeries(profile, QString::fromLatin1(kImageNames[view - 1]), kImageColours[view - 1],
                points);
      AppendRows(profileRows_, view, std::move(table));
    }
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("距離 (画素)"));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("平均カウント"));
    AttachAll(profile, x, y);
    rowView_->hide();
    return;
  }
  profileCaption_->setText(QStringLiteral("%1 の射影: 列ごと (上) と行ごと (下) のフォトン数")
                               .arg(regions.Caption(*selected)));
  profileHeader_ = WithImageColumn(ProjectionHeader("x"));
  rowHeader_ = WithImageColumn(ProjectionHeader("y"));
  for (ViewId view = 1; view <= ViewCount; ++view) {
    const Projections projections = ProjectShape(PlaneOf(workspace, view), shape);
    for (auto [chart, projection, table] :
         {std::tuple{profile, &projections.Columns, &profileRows_},
          std::tuple{rows, &projections.Rows, &rowRows_}}) {
      QList<QPointF> points;
      for (std::size_t i = 0; i < projection->Photons.size(); ++i)
        points << QPointF(projection->First + static_cast<double>(i),
                          static_cast<double>(projection->Photons[i]));
      AddSeries(chart, QString::fromLatin1(kImageNames[view - 1]), kImageColours[view - 1], points);
      AppendRows(*table, view, ProjectionRows(*projection));
    }
  }
  for (auto [chart, axis] : {std::pair{profile, "x"}, std::pair{rows, "y"}}) {
    auto* x = new QValueAxis;
    x->setTitleText(QString::fromLatin1(axis));
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("フォトン数"));
    AttachAll(chart, x, y);
  }
  rowView_->show();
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
