/*
 * Builds two chart pages and keeps them filled from the workspace's images and the region list:
 * pixel counts per value on one, a line's profile or a shape's projections on the other. The
 * constructor makes the series and axes once, and each update then replaces points, names and
 * ranges. An update also stores the table rows behind its chart, and the CSV functions only format
 * those stored rows, so they give the state of the last update, not of the workspace now. Pictures
 * are grabbed from the chart widgets themselves. A typed line width goes the other way, into the
 * region list.
 */
#include "ui/MeasurementCharts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "core/Histogram.h"
#include "core/ImageTitle.h"
#include "core/Profile.h"
#include "core/RegionPixels.h"
#include "ui/FileCommands.h"
#include "ui/RegionList.h"
#include "ui/RoundAxis.h"

namespace tkv::ui {

namespace {

// Indexed by view − 1, as are kImageLines and the series arrays, since views count from 1.
const QColor kImageColours[ViewCount] = {QColor(200, 40, 40), QColor(40, 110, 220),
                                         QColor(30, 150, 60)};

// Each image's line: wide and solid, narrower and dashed, thin and dotted,
// drawn in that order, so that a curve equal to another still shows around
// it or through its gaps.
struct LineStyle {
  Qt::PenStyle Style;
  double Width;
};
constexpr LineStyle kImageLines[ViewCount] = {
    {Qt::SolidLine, 4.5}, {Qt::DashLine, 2.5}, {Qt::DotLine, 2}};

// The view takes ownership of the chart, so callers keep only the view and reach the chart through
// it.
QChartView* MakeChartView(const char* name) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  // Each legend entry drawn as its line, so that the styles tell the images apart.
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->setMargins(QMargins(4, 4, 4, 4));
  auto* view = new QChartView(chart);
  view->setObjectName(QLatin1String(name));
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

// The chart owns the series and draws series in the order they were added, so the order of calls
// decides which curve lies on top. Flat caps end each dash at its true length; square ones would
// reach into the gaps that let a curve beneath show through.
QLineSeries* AddSeries(QChart* chart, const QColor& colour, LineStyle line) {
  auto* series = new QLineSeries;
  QPen pen(colour, line.Width, line.Style, Qt::FlatCap, Qt::RoundJoin);
  series->setPen(pen);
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
  // Call this after the chart has all its series, because only those already in it are attached.
  // The axes must be added to the chart before a series can attach to them, and the chart owns
  // them from then on.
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

// Round ranges that hold every point (a little room above), or 0..1 for none.
void FitRanges(QValueAxis* x, QValueAxis* y, const std::vector<QList<QPointF>>& lists,
               bool wholeY) {
  // The first point replaces the 0..1 defaults, so that they do not widen the range of real data.
  // The lower y bound is seeded with 0 or less, which keeps a curve of positive values standing on
  // a zero baseline.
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
  // A curve that is 0 everywhere would leave an axis of no height; it gets 0..1 instead.
  if (y1 <= y0) y1 = y0 + 1;
  SetRoundRange(x, x0, x1, 10, true);
  // With y from 0 to 100 the upper bound handed on is 105, so the peak stays clear of the chart's
  // top edge.
  SetRoundRange(y, y0, y1 + (y1 - y0) * 0.05, 6, wholeY);
}

// "image" before the core's columns, and the image's name before each row.
TableRow WithImageColumn(TableRow header) {
  header.insert(header.begin(), std::string("image"));
  return header;
}

// The rows are taken by value so that each can be moved into `to` once it has its image name.
void AppendRows(std::vector<TableRow>& to, const QString& image, std::vector<TableRow> rows) {
  for (TableRow& row : rows) {
    row.insert(row.begin(), image.toStdString());
    to.push_back(std::move(row));
  }
}

QImage Picture(QWidget* widget) {
  return widget->grab().toImage();
}

}  // namespace

MeasurementCharts::MeasurementCharts(Dialogs& dialogs, const ImageWorkspace& workspace,
                                     RegionList& regions, QObject* parent)
    : QObject(parent), dialogs_(dialogs), workspace_(workspace), regions_(regions) {
  // Fills `tab` with a row of options, the widgets below it and the two save buttons. The tab gets
  // no parent here; whoever shows the page takes it over through HistogramTab() or ProfileTab().
  auto page = [this](QWidget*& tab, std::initializer_list<QWidget*> top,
                     std::initializer_list<QWidget*> widgets, const char* pngName,
                     void (MeasurementCharts::*png)(), const char* csvName,
                     void (MeasurementCharts::*csv)()) {
    tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* options = new QHBoxLayout;
    for (QWidget* widget : top) options->addWidget(widget);
    options->addStretch();
    layout->addLayout(options);
    // The bool serves as the stretch factor: 1 for a chart view and 0 for a caption, so spare
    // height goes to the charts.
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
  // The callback is looked up when an option changes, not when this is connected, so the owner can
  // set it after construction.
  auto changed = [this] {
    if (OnOptionsChanged) OnOptionsChanged();
  };

  histogramView_ = MakeChartView("HistogramChart");
  histogramCaption_ = new QLabel;
  histogramCaption_->setWordWrap(true);
  logCounts_ = new QCheckBox(QStringLiteral("画素数を対数で"));
  logCounts_->setObjectName(QStringLiteral("LogCounts"));
  logCounts_->setChecked(true);
  regionOnly_ = new QCheckBox(QStringLiteral("選択した領域のみ"));
  regionOnly_->setObjectName(QStringLiteral("RegionOnly"));
  // Connected after the initial setChecked above, so that setting the default does not count as a
  // change by the user.
  connect(logCounts_, &QCheckBox::toggled, this, changed);
  connect(regionOnly_, &QCheckBox::toggled, this, changed);
  page(histogramTab_, {logCounts_, regionOnly_}, {histogramView_, histogramCaption_},
       "HistogramPngButton", &MeasurementCharts::SaveHistogramPng, "HistogramCsvButton",
       &MeasurementCharts::SaveHistogramCsv);

  profileView_ = MakeChartView("ProfileChart");
  rowView_ = MakeChartView("RowChart");
  profileCaption_ = new QLabel;
  profileCaption_->setWordWrap(true);
  auto* widthLabel = new QLabel(QStringLiteral("線の幅 (画素)"));
  profileWidth_ = new QDoubleSpinBox;
  profileWidth_->setObjectName(QStringLiteral("ProfileWidth"));
  profileWidth_->setRange(1, 640);
  profileWidth_->setDecimals(1);
  profileWidth_->setKeyboardTracking(false);  // a typed width counts once it is whole
  profileWidth_->setEnabled(false);
  widthLabel->setBuddy(profileWidth_);
  connect(profileWidth_, &QDoubleSpinBox::valueChanged, this,
          &MeasurementCharts::ProfileWidthTyped);
  page(profileTab_, {widthLabel, profileWidth_}, {profileCaption_, profileView_, rowView_},
       "ProfilePngButton", &MeasurementCharts::SaveProfilePng, "ProfileCsvButton",
       &MeasurementCharts::SaveProfileCsv);
  // Stays hidden until UpdateProfile has a projection to show.
  rowView_->hide();

  for (ViewId view = 1; view <= ViewCount; ++view) {
    const QColor colour = kImageColours[view - 1];
    const LineStyle line = kImageLines[view - 1];
    histogramSeries_[view - 1] = AddSeries(HistogramChart(), colour, line);
    profileSeries_[view - 1] = AddSeries(ProfileChart(), colour, line);
    rowSeries_[view - 1] = AddSeries(RowChart(), colour, line);
  }
  // A loop of its own, so that the saturation marks are added after all three curves and drawn
  // over them.
  for (ViewId view = 1; view <= ViewCount; ++view)
    saturationSeries_[view - 1] =
        AddSeries(HistogramChart(), kImageColours[view - 1], {Qt::DashDotLine, 1});
  // Both loops above must have run by now, or a series would be left without axes. The log axis
  // goes in first, matching the box that starts checked.
  std::tie(histogramX_, histogramLogY_) = AttachAxes<QLogValueAxis>(HistogramChart());
  // Not in the chart yet, so the view owns it until UseCountAxis puts it in.
  histogramLinearY_ = new QValueAxis(histogramView_);
  histogramX_->setTitleText(QStringLiteral("カウント"));
  histogramLogY_->setTitleText(QStringLiteral("画素数"));
  histogramLogY_->setLabelFormat(QStringLiteral("%g"));
  histogramLinearY_->setTitleText(QStringLiteral("画素数"));
  std::tie(profileX_, profileY_) = AttachAxes<QValueAxis>(ProfileChart());
  std::tie(rowX_, rowY_) = AttachAxes<QValueAxis>(RowChart());
  rowX_->setTitleText(QStringLiteral("y"));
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

QString MeasurementCharts::Title(ViewId view) const {
  return TitleOf ? TitleOf(view) : QString::fromStdString(ImageName(view));
}

// Makes `axis` the histogram's only vertical axis and moves every series to it, curves and
// saturation marks alike. It does nothing when the axis is already in place, so each update can
// call it.
void MeasurementCharts::UseCountAxis(QAbstractAxis* axis) {
  QChart* chart = HistogramChart();
  const QList<QAbstractAxis*> vertical = chart->axes(Qt::Vertical);
  if (vertical.contains(axis)) return;
  for (QAbstractAxis* old : vertical) {
    for (QAbstractSeries* series : chart->series()) series->detachAxis(old);
    // Removing an axis hands its ownership back to the caller, hence the new parent below; adding
    // one gives it to the chart.
    chart->removeAxis(old);
    old->setParent(histogramView_);  // kept for the next switch
  }
  chart->addAxis(axis, Qt::AlignLeft);
  for (QAbstractSeries* series : chart->series()) series->attachAxis(axis);
}

// Works in two passes: the first draws the curves and finds the largest count and the most pixels
// over all images, the second places the saturation marks, which need both results. Captions and
// CSV rows are gathered along the way.
void MeasurementCharts::UpdateHistogram() {
  histogramHeader_ = WithImageColumn(HistogramHeader());
  histogramRows_.clear();
  const bool log = logCounts_->isChecked();
  // The selected region's pixels alone, when asked and there is one.
  const std::optional<std::size_t> selected = regions_.Selected();
  const bool ofRegion = regionOnly_->isChecked() && selected;
  const PixelSpans spans =
      ofRegion ? ShapeSpans(regions_.Regions()[*selected].Geometry) : PixelSpans{};

  // Starting both at 1 keeps the axes from collapsing when no image is present or every pixel
  // holds 0.
  std::int64_t mostPixels = 1;
  int largestCount = 1;
  QString largest = QStringLiteral("最大カウント");
  std::array<bool, ViewCount> present{};
  for (ViewId view = 1; view <= ViewCount; ++view) {
    QLineSeries* series = histogramSeries_[view - 1];
    const CountPlane& plane = PlaneOf(workspace_, view);
    present[view - 1] = HoldsImage(workspace_, view);
    series->setName(Title(view));
    ShowInLegend(HistogramChart(), series, present[view - 1]);
    if (!present[view - 1]) {
      series->clear();
      continue;
    }
    // The index is the count and the value the pixels holding it: {5, 0, 2} means five pixels at
    // 0, none at 1 and two at 2. On the log scale this gives the points (0, 5) and (2, 2), joined
    // directly. The table gets the whole histogram on either scale.
    const std::vector<std::int64_t> histogram =
        ofRegion ? SpanHistogram(plane, spans) : CountHistogram(plane);
    QList<QPointF> points;
    for (std::size_t count = 0; count < histogram.size(); ++count) {
      // A log scale has no place for 0: counts no pixel holds are left out.
      if (log && histogram[count] == 0) continue;
      points << QPointF(static_cast<double>(count), static_cast<double>(histogram[count]));
      mostPixels = std::max(mostPixels, histogram[count]);
    }
    series->replace(points);
    const int top = static_cast<int>(histogram.size()) - 1;
    largestCount = std::max(largestCount, top);
    largest += QStringLiteral("  %1: %2").arg(Title(view)).arg(top);
    AppendRows(histogramRows_, Title(view), HistogramRows(histogram));
  }

  // The axes span the data; a saturation level beyond them is named, not
  // stretched to.
  const double yLow = log ? 0.5 : 0;
  const double yHigh = log ? mostPixels * 2.0 : mostPixels * 1.05;
  QString saturation =
      QStringLiteral("飽和レベル (一点鎖線: shifter の描画が最も明るくなるカウント)");
  for (ViewId view = 1; view <= ViewCount; ++view) {
    QLineSeries* mark = saturationSeries_[view - 1];
    mark->setName(Title(view) + QStringLiteral(" 飽和"));
    const int shifter = workspace_.SettingsOf(view).Shifter;
    const int level = SaturationCount(shifter);
    // With a largest count of 50, a level of 40 is drawn as a vertical line, while a level of 64
    // is cleared and only named in the caption as out of range.
    const bool within = present[view - 1] && level <= largestCount;
    ShowInLegend(HistogramChart(), mark, false);  // the caption explains the marks
    if (within)
      mark->replace({QPointF(level, yLow), QPointF(level, yHigh)});
    else
      mark->clear();
    if (!present[view - 1]) continue;
    saturation += QStringLiteral("  %1 (shifter %2): %3").arg(Title(view)).arg(shifter).arg(level);
    if (!within) saturation += QStringLiteral(" (範囲外)");
  }
  SetRoundRange(histogramX_, 0, largestCount, 10, true);
  if (log) {
    UseCountAxis(histogramLogY_);
    // Ticks at the powers of ten.
    histogramLogY_->setRange(yLow, yHigh);
  } else {
    UseCountAxis(histogramLinearY_);
    SetRoundRange(histogramLinearY_, yLow, yHigh, 6, true);
  }
  const QString of = ofRegion ? QStringLiteral("画素: %1 のみ").arg(regions_.Caption(*selected))
                     : regionOnly_->isChecked()
                         ? QStringLiteral("画素: 画像全体 (領域が選択されていません)")
                         : QStringLiteral("画素: 画像全体");
  histogramCaption_->setText(of + QStringLiteral("\n") + largest + QStringLiteral("\n") +
                             saturation);
}

// Handles three cases: nothing selected, a line, or another shape. The headers cleared here record
// which one applied: an empty profileHeader_ makes the CSV empty, and an empty rowHeader_ hides
// the row chart and leaves out the second table.
void MeasurementCharts::UpdateProfile() {
  profileRows_.clear();
  rowRows_.clear();
  profileHeader_.clear();
  rowHeader_.clear();
  std::vector<QList<QPointF>> profilePoints(ViewCount), rowPoints(ViewCount);
  const std::optional<std::size_t> selected = regions_.Selected();
  // Points into the region list instead of copying, so the list must not change while this
  // function runs.
  const Shape* shape = selected ? &regions_.Regions()[*selected].Geometry : nullptr;
  const auto* line = shape ? std::get_if<LineShape>(shape) : nullptr;
  {
    // The width shown is the selected line's.
    const QSignalBlocker quiet(profileWidth_);
    profileWidth_->setEnabled(line != nullptr);
    if (line) profileWidth_->setValue(line->Width);
  }
  if (!shape) {
    profileCaption_->setText(QStringLiteral("線か矩形の領域を選択してください。"));
  } else if (line) {
    profileCaption_->setText(
        QStringLiteral("%1 の断面 (幅 %2 画素): 始点からの距離ごとの平均カウント")
            .arg(regions_.Caption(*selected))
            .arg(line->Width));
    profileHeader_ = WithImageColumn(ProfileHeader());
    profileX_->setTitleText(QStringLiteral("距離 (画素)"));
    profileY_->setTitleText(QStringLiteral("平均カウント"));
    for (ViewId view = 1; view <= ViewCount; ++view) {
      const CountPlane& plane = PlaneOf(workspace_, view);
      if (!HoldsImage(workspace_, view)) continue;
      std::vector<TableRow> table;
      for (const ProfileStep& step : LineProfile(plane, *line)) {
        // A step without a mean gets a table row but no point, so the curve joins its neighbours
        // directly.
        if (step.Mean) profilePoints[view - 1] << QPointF(step.Distance, *step.Mean);
        table.push_back(ProfileRow(step));
      }
      AppendRows(profileRows_, Title(view), std::move(table));
    }
  } else {
    profileCaption_->setText(QStringLiteral("%1 の射影: 列ごと (上) と行ごと (下) のフォトン数")
                                 .arg(regions_.Caption(*selected)));
    profileHeader_ = WithImageColumn(ProjectionHeader("x"));
    rowHeader_ = WithImageColumn(ProjectionHeader("y"));
    profileX_->setTitleText(QStringLiteral("x"));
    profileY_->setTitleText(QStringLiteral("フォトン数"));
    for (ViewId view = 1; view <= ViewCount; ++view) {
      const CountPlane& plane = PlaneOf(workspace_, view);
      if (!HoldsImage(workspace_, view)) continue;
      const Projections projections = ProjectShape(plane, *shape);
      // Columns go to the upper chart and its table, rows to the lower chart and its own.
      for (auto [projection, points, table] :
           {std::tuple{&projections.Columns, &profilePoints[view - 1], &profileRows_},
            std::tuple{&projections.Rows, &rowPoints[view - 1], &rowRows_}}) {
        // First is the coordinate of the first entry: with First 12 and photons {3, 0, 7} the
        // points are (12, 3), (13, 0) and (14, 7).
        for (std::size_t i = 0; i < projection->Photons.size(); ++i)
          *points << QPointF(projection->First + static_cast<double>(i),
                             static_cast<double>(projection->Photons[i]));
        AppendRows(*table, Title(view), ProjectionRows(*projection));
      }
    }
  }
  // Runs over every view in all three cases: where no points were gathered the list is empty, and
  // replacing with it removes the curve of an earlier selection.
  for (ViewId view = 1; view <= ViewCount; ++view) {
    const bool present = HoldsImage(workspace_, view);
    for (auto [series, chart, points] :
         {std::tuple{profileSeries_[view - 1], ProfileChart(), &profilePoints[view - 1]},
          std::tuple{rowSeries_[view - 1], RowChart(), &rowPoints[view - 1]}}) {
      series->setName(Title(view));
      series->replace(*points);
      ShowInLegend(chart, series, present);
    }
  }
  // Photon numbers are whole, so their axis is asked for whole ticks; a line's means are not.
  FitRanges(profileX_, profileY_, profilePoints, line == nullptr);
  FitRanges(rowX_, rowY_, rowPoints, true);
  rowView_->setVisible(!rowHeader_.empty());
}

// Edits a copy of the region and hands it to the list. An unchanged width returns early, so the
// list is not touched for nothing. Redrawing is left to whoever follows the region list.
void MeasurementCharts::ProfileWidthTyped(double width) {
  const std::optional<std::size_t> selected = regions_.Selected();
  if (!selected) return;
  Region region = regions_.Regions()[*selected];
  auto* line = std::get_if<LineShape>(&region.Geometry);
  if (!line || line->Width == width) return;
  line->Width = width;
  // The region itself gets the width: its outline, its row in the table and
  // a saved region file all show what the profile is made of.
  regions_.Replace(*selected, std::move(region));
}

std::string MeasurementCharts::HistogramCsv() const {
  return FormatTable(histogramHeader_, histogramRows_, TableSeparator::Comma);
}

// Gives an empty text when nothing was selected at the last update, and two tables one after the
// other for a projection, columns first.
std::string MeasurementCharts::ProfileCsv() const {
  if (profileHeader_.empty()) return {};
  std::string text = FormatTable(profileHeader_, profileRows_, TableSeparator::Comma);
  if (!rowHeader_.empty()) text += "\n" + FormatTable(rowHeader_, rowRows_, TableSeparator::Comma);
  return text;
}

QImage MeasurementCharts::HistogramPicture() const {
  return Picture(histogramView_);
}

QImage MeasurementCharts::ProfilePicture() const {
  const QImage columns = Picture(profileView_);
  // isVisible() is true only while the page itself is on screen too, so the row chart is included
  // only when the profile page is showing.
  if (!rowView_->isVisible()) return columns;
  // A projection's two charts, one above the other.
  const QImage rows = Picture(rowView_);
  // As wide as the wider chart and as high as both together: 600×300 above 600×200 makes 600×500.
  // A new QImage holds undefined pixels, so the fill is needed wherever one chart is narrower.
  QImage both(std::max(columns.width(), rows.width()), columns.height() + rows.height(),
              QImage::Format_RGB32);
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawImage(0, 0, columns);
  painter.drawImage(0, columns.height(), rows);
  return both;
}

void MeasurementCharts::SaveHistogramPng() {
  SavePng(HistogramPicture(), histogramTab_);
}
void MeasurementCharts::SaveHistogramCsv() {
  SaveCsv(HistogramCsv(), histogramTab_);
}
void MeasurementCharts::SaveProfilePng() {
  SavePng(ProfilePicture(), profileTab_);
}
void MeasurementCharts::SaveProfileCsv() {
  SaveCsv(ProfileCsv(), profileTab_);
}

// All four save commands share lastFile_, and each passes its own page as the dialog's owner.
void MeasurementCharts::SavePng(const QImage& picture, QWidget* owner) {
  AskAndWritePng(dialogs_, owner, lastFile_, picture);
}

void MeasurementCharts::SaveCsv(const std::string& text, QWidget* owner) {
  // The lambda holds `text` by reference, so it must run before this call returns and must not be
  // stored.
  AskAndWrite(dialogs_, owner, lastFile_, FileKind::Table, QStringLiteral("データ"),
              [&text](const std::string& name) { WriteBytes(name, text); });
}

}  // namespace tkv::ui
