/*
 * Measures the photons of the regions over a range of frames, draws them as one curve per region
 * with error bars and change points, and saves the result as CSV or PNG. Compute checks the
 * controls and hands the measuring to the window's RunTask; the completion callback stores the
 * result beside the regions, captions and options it was made with, then calls Redraw. Drawing and
 * the CSV texts work from these stored copies, so editing regions or the interval afterwards does
 * not alter a finished result. The choice of quantity is the exception: Redraw reads it from its
 * control each time.
 */
#include "ui/SeriesKinetics.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

#include "arith/ChangePoint.h"
#include "arith/SeriesPass.h"
#include "core/DecimalText.h"
#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/PoissonStatistics.h"
#include "ui/Dialogs.h"
#include "ui/ErrorBarChartView.h"
#include "ui/FileCommands.h"
#include "ui/RegionList.h"
#include "ui/RoundAxis.h"
#include "ui/SeriesWindow.h"

namespace tkv::ui {

namespace {

// Auto-default is off because in a dialog Enter pressed in an input field would otherwise click
// one of these buttons.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

// The most error bars a curve gets.
constexpr std::size_t MaxBarsPerCurve = 2000;

// The colours of the curves, one per region in turn.
QColor CurveColour(std::size_t region) {
  // The index is the region's place in the list, not the count of curves drawn, so a region keeps
  // its colour when others have no curve. Colours repeat after eight: region 8 looks like region
  // 0.
  static const QColor colours[] = {
      QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
      QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127)};
  return colours[region % std::size(colours)];
}

// The value and interval a curve shows of a point, when it has them.
struct Shown {
  double Value;
  std::optional<CountInterval> Interval;
};

// A photon count is always there, while net and rate may be absent for a point; such a point is
// left out of the curve instead of being drawn as zero.
std::optional<Shown> ShownOf(const LightCurvePoint& point, SeriesKinetics::Quantity quantity) {
  switch (quantity) {
    case SeriesKinetics::Quantity::Photons:
      return Shown{static_cast<double>(point.Photons), point.PhotonsInterval};
    case SeriesKinetics::Quantity::Net:
      if (!point.Net) return std::nullopt;
      return Shown{*point.Net, point.NetInterval};
    case SeriesKinetics::Quantity::Rate:
      if (!point.Rate) return std::nullopt;
      return Shown{*point.Rate, point.RateInterval};
  }
  // Reached only by a value outside the three cases, such as the -1 of a combo box with no current
  // item.
  return std::nullopt;
}

}  // namespace

SeriesKinetics::SeriesKinetics(SeriesWindow& window) : window_(window) {
  setObjectName(QStringLiteral("SeriesKinetics"));
  auto* layout = new QVBoxLayout(this);

  auto* controls = new QHBoxLayout;
  rowKind_ = new QComboBox(this);
  rowKind_->setObjectName(QStringLiteral("RowKind"));
  rowKind_->addItems({QStringLiteral("ビン"), QStringLiteral("移動和")});
  width_ = new QSpinBox(this);
  width_->setObjectName(QStringLiteral("RowWidth"));
  width_->setRange(1, 1000000);
  width_->setSuffix(QStringLiteral(" フレーム"));
  interval_ = new QLineEdit(this);
  interval_->setObjectName(QStringLiteral("FrameInterval"));
  interval_->setPlaceholderText(QStringLiteral("間隔 (秒、空: フレーム番号)"));
  confidence_ = new QComboBox(this);
  confidence_->setObjectName(QStringLiteral("ConfidenceLevel"));
  // The level itself travels as item data, so OptionsFromControls need not parse the label; a
  // level of 0.95 would be labelled 95 %.
  for (const double level : OfferedConfidences)
    confidence_->addItem(QString::fromStdString(DecimalToStr(level * 100)) + QStringLiteral(" %"),
                         level);
  baseline_ = new QSpinBox(this);
  baseline_->setObjectName(QStringLiteral("BaselineRows"));
  baseline_->setRange(1, 1000000);
  baseline_->setValue(5);
  baseline_->setPrefix(QStringLiteral("基準 "));
  quantity_ = new QComboBox(this);
  quantity_->setObjectName(QStringLiteral("Quantity"));
  // The order must match the values of Quantity, because the index is cast straight to it.
  quantity_->addItems(
      {QStringLiteral("フォトン数"), QStringLiteral("正味"), QStringLiteral("レート")});
  // Connected only after the items are in: adding the first item changes the index from -1 to 0,
  // and the signal would reach Redraw before view_ exists.
  connect(quantity_, &QComboBox::currentIndexChanged, this,
          [this](int index) { ShowQuantity(static_cast<Quantity>(index)); });
  compute_ = Button(this, "ComputeKinetics", QStringLiteral("計算"));
  connect(compute_, &QPushButton::clicked, this, &SeriesKinetics::Compute);
  for (QWidget* w : std::initializer_list<QWidget*>{rowKind_, width_, interval_, confidence_,
                                                    baseline_, quantity_, compute_})
    controls->addWidget(w);
  layout->addLayout(controls);

  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  xAxis_ = new QValueAxis;
  yAxis_ = new QValueAxis;
  // The chart takes ownership of the axes. They outlive the curves, which each redraw replaces and
  // has to attach to them again.
  chart->addAxis(xAxis_, Qt::AlignBottom);
  chart->addAxis(yAxis_, Qt::AlignLeft);
  view_ = new ErrorBarChartView(chart, this);
  view_->setObjectName(QStringLiteral("KineticsChart"));
  view_->setRenderHint(QPainter::Antialiasing);
  layout->addWidget(view_, 1);

  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("KineticsCaption"));
  // Region captions appear in this label, and plain text keeps characters such as "<" in them from
  // being read as markup.
  caption_->setTextFormat(Qt::PlainText);
  caption_->setWordWrap(true);
  layout->addWidget(caption_);

  auto* buttons = new QHBoxLayout;
  auto* csv = Button(this, "SaveKineticsCsv", QStringLiteral("CSV保存..."));
  auto* changes = Button(this, "SaveChangesCsv", QStringLiteral("変化点CSV保存..."));
  auto* png = Button(this, "SaveKineticsPng", QStringLiteral("PNG保存..."));
  connect(csv, &QPushButton::clicked, this, &SeriesKinetics::SaveCsv);
  connect(changes, &QPushButton::clicked, this, &SeriesKinetics::SaveChangesCsv);
  connect(png, &QPushButton::clicked, this, &SeriesKinetics::SavePng);
  buttons->addWidget(csv);
  buttons->addWidget(changes);
  buttons->addWidget(png);
  buttons->addStretch();
  layout->addLayout(buttons);
}

QChart* SeriesKinetics::Chart() const {
  return view_->chart();
}

// Returns nothing only when the interval is unusable, and the user has been told by then, so the
// caller can simply stop. A blank field leaves IntervalSeconds unset, and time is then shown in
// frames.
std::optional<LightCurveOptions> SeriesKinetics::OptionsFromControls() {
  LightCurveOptions options;
  options.Confidence = confidence_->currentData().toDouble();
  const QString text = interval_->text().trimmed();
  if (!text.isEmpty()) {
    const std::optional<double> seconds = StrToDecimal(text.toStdString());
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!seconds || !(*seconds > 0)) {
      window_.MessageDialogs().ShowMessage(
          QStringLiteral("フレームの間隔は 0 より大きい秒数で入力してください: %1").arg(text));
      return std::nullopt;
    }
    options.Timing.IntervalSeconds = *seconds;
  }
  return options;
}

void SeriesKinetics::Compute() {
  const FrameSeries* series = window_.Series();
  if (!series) return;
  // Regions and captions are copied together, index for index; captions[r] has to stay the caption
  // of regions[r] until the result is drawn.
  std::vector<Region> regions = window_.Regions().Regions();
  QStringList captions;
  for (std::size_t r = 0; r < regions.size(); ++r) captions << window_.Regions().Caption(r);
  if (regions.empty()) {
    window_.MessageDialogs().ShowMessage(
        QStringLiteral("領域がありません。メインウィンドウの画像に領域を描いてください。"));
    return;
  }
  const std::optional<LightCurveOptions> options = OptionsFromControls();
  if (!options) return;
  // Index 1 is the second entry put into rowKind_ in the constructor, the moving sum; the order of
  // those two entries matters here.
  const Binning binning{rowKind_->currentIndex() == 1 ? BinKind::Moving : BinKind::Bins,
                        static_cast<std::size_t>(width_->value())};
  const FrameRange range{static_cast<std::size_t>(window_.First()->value()),
                         static_cast<std::size_t>(window_.Last()->value())};
  try {
    // Called only for the exception it throws when range and width do not fit the series; the rows
    // are discarded. This way the problem is reported before a task is started.
    BinRows(range.Within(series->Size()), binning);
  } catch (const std::exception& error) {
    window_.ShowError(QStringLiteral("計算できません:"), error);
    return;
  }
  // Both closures share this object: the task fills it and the completion callback moves the
  // photons out, so neither depends on Compute still being on the stack.
  auto result = std::make_shared<SeriesPhotons>();
  auto set = std::make_shared<const RegionSet>(regions);
  // The task holds the series through the shared handle, which keeps it alive while measuring; the
  // raw pointer above serves only the checks before the start.
  window_.RunTask(
      [series = window_.SharedSeries(), set, range, binning,
       result](const SeriesRunControl& control) {
        *result = MeasureSeries(*series, *set, range, binning, control);
      },
      [this, result, regions = std::move(regions), captions, options = *options] {
        // The members from here to changes_ describe one and the same measurement and must be
        // replaced together before Redraw, which indexes captions_, regions_ and the bins of
        // photons_ by the same numbers.
        photons_ = std::move(*result);
        regions_ = regions;
        captions_ = captions;
        options_ = options;
        points_ = LightCurvePoints(*photons_, options_);
        // Each region adds at most one change point, and one without a find adds nothing, so
        // changes_ is not indexed by region; use the Region field of an entry.
        changes_.clear();
        for (std::size_t r = 0; r < regions_.size(); ++r)
          if (const auto change = FindChangePoint(
                  *photons_, r, static_cast<std::size_t>(baseline_->value()), options_.Confidence))
            changes_.push_back(*change);
        Redraw();
        // Reported after Redraw, so the curves made from the remaining frames are already in place
        // when the message appears.
        if (!photons_->Skipped.empty()) {
          QStringList notes{
              QStringLiteral("不良フレーム %1 枚を飛ばしました:").arg(photons_->Skipped.size())};
          for (const SeriesError& skipped : photons_->Skipped)
            notes << QString::fromStdString(skipped.FileName() + ": " + SeriesErrorText(skipped));
          window_.MessageDialogs().ShowMessage(notes.join(QLatin1Char('\n')));
        }
      });
}

// Called both from code and by the combo box's signal. From code with a new quantity, setting the
// index raises the signal, which comes back here with the index already equal and takes the other
// branch, so the chart is redrawn once, not twice.
void SeriesKinetics::ShowQuantity(Quantity quantity) {
  if (quantity_->currentIndex() != static_cast<int>(quantity))
    quantity_->setCurrentIndex(static_cast<int>(quantity));  // redraws through the signal
  else
    Redraw();
}

// Rebuilds the chart from the stored result: curves first, which settle the axis ranges, then the
// change lines, which need those ranges, and last the caption.
void SeriesKinetics::Redraw() {
  QChart* chart = Chart();
  // The bars are registered by curve pointer, and removeAllSeries deletes the curves, so the bars
  // go first. The pointer lists are reset next for the same reason.
  view_->ClearBars();
  chart->removeAllSeries();
  curves_.assign(regions_.size(), nullptr);
  changeLines_.assign(regions_.size(), nullptr);
  if (!photons_) return;
  const auto quantity = static_cast<Quantity>(quantity_->currentIndex());
  double low = 0, high = 1, first = 0, last = 1;
  bool any = false;
  // The first point replaces the starting values instead of extending them, so counts between 120
  // and 150 give an axis around those values and not one stretched down to 0.
  const auto widen = [&](double x, double y) {
    if (!any) {
      low = high = y;
      first = last = x;
      any = true;
    }
    low = std::min(low, y);
    high = std::max(high, y);
    first = std::min(first, x);
    last = std::max(last, x);
  };
  QStringList missing;
  for (std::size_t r = 0; r < regions_.size(); ++r) {
    if (regions_[r].Exclude) continue;  // an exclusion has no curve
    QList<QPointF> points;
    std::vector<ErrorBarChartView::Bar> bars;
    // points_ holds the points of all regions in one list, so each region picks out its own.
    for (const LightCurvePoint& point : points_) {
      if (point.Region != r) continue;
      const std::optional<Shown> shown = ShownOf(point, quantity);
      if (!shown) continue;
      points.append(QPointF(point.Time, shown->Value));
      widen(point.Time, shown->Value);
      // The ends of the interval widen the range too; otherwise bars would be cut off at the edge
      // of the chart.
      if (shown->Interval) {
        bars.push_back({point.Time, shown->Interval->Lower, shown->Interval->Upper});
        widen(point.Time, shown->Interval->Lower);
        widen(point.Time, shown->Interval->Upper);
      }
    }
    const QString name = captions_[r];
    // The region has no value of this quantity at any point. Its entry in curves_ stays null, and
    // the caption names it below.
    if (points.isEmpty()) {
      missing << name;
      continue;
    }
    auto* curve = new QLineSeries;
    curve->setName(name);
    curve->setColor(CurveColour(r));
    curve->setPointsVisible(points.size() <= 500);
    curve->replace(points);
    // A series can be attached to an axis only once both belong to the chart, so addSeries comes
    // before attachAxis. It also passes ownership of the curve to the chart.
    chart->addSeries(curve);
    curve->attachAxis(xAxis_);
    curve->attachAxis(yAxis_);
    // Beyond a few thousand points the bars would hide the curve and cost
    // every repaint more than they show.
    if (bars.size() <= MaxBarsPerCurve) view_->SetBars(curve, std::move(bars));
    curves_[r] = curve;
  }
  // With nothing to draw, the origin stands in: y becomes 0 to 1 before the margin, and
  // SetRoundRange opens x from 0..0 to 0..1.
  if (!any) widen(0, 0);
  // A flat curve has no height: all values at 7 give 7 to 8, and with the 5 % margin an axis from
  // 6.95 to 8.05.
  if (high <= low) high = low + 1;
  const double margin = (high - low) * 0.05;
  SetRoundRange(yAxis_, low - margin, high + margin, 6, false);
  // Without an interval x counts frames, so ticks are kept to whole numbers.
  SetRoundRange(xAxis_, first, last, 10, !options_.Timing.IntervalSeconds);
  xAxis_->setTitleText(options_.Timing.IntervalSeconds ? QStringLiteral("時間 (秒)")
                                                       : QStringLiteral("フレーム"));
  yAxis_->setTitleText(quantity_->currentText());

  QStringList caption;
  for (const ChangePoint& change : changes_) {
    // An excluded region, or one without values of this quantity, has no curve, so its change
    // point gets neither a line nor a caption here.
    if (!curves_[change.Region]) continue;
    const BinFrames& frames = photons_->Bins[change.Row];
    const double time = options_.Timing.TimeOf(frames);
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("変化点 ") + captions_[change.Region]);
    QPen pen(CurveColour(change.Region), 1.5, Qt::DashLine);
    line->setPen(pen);
    // Two points at the same time, from bottom to top of the padded y range, make a vertical line
    // over the full height.
    line->append(time, low - margin);
    line->append(time, high + margin);
    chart->addSeries(line);
    line->attachAxis(xAxis_);
    line->attachAxis(yAxis_);
    changeLines_[change.Region] = line;
    caption << QStringLiteral("%1: 変化点 ビン %2 (フレーム %3〜%4, t = %5), p = %6")
                   .arg(captions_[change.Region])
                   .arg(change.Row + 1)
                   .arg(frames.First)
                   .arg(frames.Last)
                   .arg(QString::fromStdString(DecimalToStr(time)))
                   .arg(QString::fromStdString(DecimalToStr(change.PValue)));
  }
  if (changes_.empty()) caption << QStringLiteral("変化点なし");
  if (!missing.isEmpty())
    caption
        << QStringLiteral("%1 がない領域: %2").arg(quantity_->currentText(), missing.join(", "));
  caption_->setText(caption.join(QLatin1Char('\n')));
}

// Null for an index out of range, an excluded region or one without values. The chart owns the
// curve and the next Redraw deletes it, so the pointer should not be kept.
QLineSeries* SeriesKinetics::CurveOf(std::size_t region) const {
  return region < curves_.size() ? curves_[region] : nullptr;
}

// Null where no change line is drawn, and valid only until the next Redraw, like the curves.
QLineSeries* SeriesKinetics::ChangeLineOf(std::size_t region) const {
  return region < changeLines_.size() ? changeLines_[region] : nullptr;
}

// Empty until a computation has finished. The points are passed on whole, so the chosen quantity
// makes no difference to the table.
std::string SeriesKinetics::TableCsv() const {
  if (!photons_) return {};
  return LightCurveCsv(points_, regions_, options_.Timing.IntervalSeconds.has_value());
}

// Goes through changes_ and not the drawn lines, so it also lists change points whose region has
// no curve for the present quantity. With no change points a computed result still gives the
// header.
std::string SeriesKinetics::ChangesCsv() const {
  if (!photons_) return {};
  std::vector<TableRow> rows;
  for (const ChangePoint& change : changes_)
    rows.push_back(ChangePointRow(change, *photons_, regions_[change.Region], options_.Timing));
  return FormatTable(ChangePointHeader(), rows, TableSeparator::Comma);
}

// The writer refers to `text` instead of copying it, so it may be called only while SaveText is
// running. The tables and the picture share lastFile_.
void SeriesKinetics::SaveText(const std::string& text) {
  AskAndWrite(window_.MessageDialogs(), this, lastFile_, FileKind::Table, QStringLiteral("表"),
              [&text](const std::string& name) { WriteBytes(name, text); });
}

void SeriesKinetics::SaveCsv() {
  if (photons_) SaveText(TableCsv());
}

void SeriesKinetics::SaveChangesCsv() {
  if (photons_) SaveText(ChangesCsv());
}

void SeriesKinetics::SavePng() {
  // Grabbed before the file is asked for, so the picture shows the chart as it was at the click.
  // Unlike the CSV saves, this needs no computed result.
  const QImage picture = view_->grab().toImage();
  AskAndWritePng(window_.MessageDialogs(), this, lastFile_, picture);
}

}  // namespace tkv::ui
