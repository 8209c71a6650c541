#include "ui/MeasurementWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/DecimalText.h"
#include "core/ImageTitle.h"
#include "core/Measurement.h"
#include "core/MeasurementTables.h"
#include "core/RegionFile.h"
#include "core/RegionPixels.h"
#include "ui/BackgroundWork.h"
#include "ui/Dialogs.h"
#include "ui/FileCommands.h"
#include "ui/MeasurementCharts.h"
#include "ui/RegionCommands.h"
#include "ui/RegionList.h"
#include "ui/RegionTableManager.h"
#include "ui/ScreenRefresh.h"
#include "ui/TableRowsModel.h"
#include "ui/Toolkit.h"

namespace tkv::ui {

namespace {

// The pause after an update, in multiples of the time the update took.
constexpr std::int64_t kFollowPause = 30;

// Tables that take this many units of pixel work (core/WorkInterruption.h)
// or more, some ten milliseconds, are worked out in the background.
constexpr std::int64_t kWorkOnTheSpot = 4'000'000;

}  // namespace

namespace {

// Widens every column of the table that is narrower than the widest text
// in sight (the header's included); with `exactly`, wider ones shrink to fit
// too. Only the rows in sight are measured, so that a table of many thousand
// rows costs no more than a short one; the columns widen again as rows come
// into sight by scrolling. Numbers are compared by their length first, so
// that only the longest of each column are measured in pixels.
void FitColumns(QTableView& table, bool exactly) {
  const auto& model = static_cast<const TableRowsModel&>(*table.model());
  const std::vector<TableRow>& rows = model.Rows();
  constexpr int kBeforeLayout = 100;  // rows measured while the table has no size yet
  const int count = static_cast<int>(rows.size());
  const int first = std::max(0, table.rowAt(0));
  int last = table.rowAt(table.viewport()->height() - 1);
  if (last < 0) last = std::min(count, first + kBeforeLayout) - 1;
  const QFontMetrics metrics = table.fontMetrics();
  const int padding =
      2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 2;
  const TableRow& header = model.Header();
  for (std::size_t c = 0; c < header.size(); ++c) {
    std::size_t longest = 0;
    std::vector<std::string> widest;
    for (int r = first; r <= last && r < count; ++r) {
      const TableRow& row = rows[static_cast<std::size_t>(r)];
      if (c >= row.size()) continue;
      std::string text = FormatField(row[c], TableSeparator::Tab);
      if (text.size() + 1 < longest) continue;
      longest = std::max(longest, text.size());
      widest.push_back(std::move(text));
    }
    int width = table.horizontalHeader()->sectionSizeHint(static_cast<int>(c));
    for (const std::string& text : widest)
      if (text.size() + 1 >= longest)
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(text)) + padding);
    const int column = static_cast<int>(c);
    if (exactly ? width != table.columnWidth(column) : width > table.columnWidth(column))
      table.setColumnWidth(column, width);
  }
}

// The note after a region file loaded without the regions it skipped.
QString SkippedRegionsText(const QString& fileName, std::span<const RegionFileWarning> warnings) {
  QString text =
      QStringLiteral("領域ファイル %1 の測定できない領域を読み飛ばしました:").arg(fileName);
  for (const RegionFileWarning& warning : warnings)
    text += QStringLiteral("\n") + QString::fromStdString(warning.Message());
  return text;
}

// "68.27 %" for 0.6827: the level as a percentage, to the digits it has.
QString PercentText(double level) {
  return QString::fromStdString(DecimalToStr(std::round(level * 1e12) / 1e10)) +
         QStringLiteral(" %");
}

}  // namespace

MeasurementWindow::MeasurementWindow(const ImageWorkspace& workspace, RegionList& regions,
                                     std::function<bool()> imageThreeIsDifference, Dialogs& dialogs,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      workspace_(workspace),
      regions_(regions),
      imageThreeIsDifference_(std::move(imageThreeIsDifference)),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("MeasurementWindow"));
  setWindowTitle(QStringLiteral("測定"));
  setFont(FormFont());
  resize(900, 520);

  tabs_ = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);

  auto* tablePage = new QWidget;
  auto* tableLayout = new QVBoxLayout(tablePage);
  table_ = new QTableView(tablePage);
  comparison_ = new QTableView(tablePage);
  for (QTableView* table : {table_, comparison_}) {
    table->setModel(new TableRowsModel(table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // Rows that come into sight widen the columns their numbers need.
    auto fit = [table] { FitColumns(*table, false); };
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, fit);
    connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, this, fit);
  }
  // Both tables name the regions: either manages them.
  for (QTableView* table : {table_, comparison_})
    new RegionTableManager(*table, regions_, dialogs_);
  tableLayout->addWidget(table_, 3);
  tableLayout->addWidget(
      new QLabel(QStringLiteral("画像間の比較 (Image 1 − Image 2、差で引いたフォトン数)")));
  tableLayout->addWidget(comparison_, 2);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const QString& text, void (MeasurementWindow::*command)()) {
    auto* b = new QPushButton(text, tablePage);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, command);
    buttons->addWidget(b);
  };
  button("CopyButton", QStringLiteral("コピー"), &MeasurementWindow::CopyTable);
  button("SaveCsvButton", QStringLiteral("CSV保存..."), &MeasurementWindow::SaveTableCsv);
  button("LoadRegionsButton", QStringLiteral("領域読込..."), &MeasurementWindow::LoadRegions);
  button("ReplaceRegionsButton", QStringLiteral("領域置換..."), &MeasurementWindow::ReplaceRegions);
  button("SaveRegionsButton", QStringLiteral("領域保存..."), &MeasurementWindow::SaveRegions);
  button("SaveWorkButton", QStringLiteral("作業保存..."), &MeasurementWindow::SaveWork);
  button("LoadWorkButton", QStringLiteral("作業読込..."), &MeasurementWindow::LoadWork);
  measuringNote_ = new QLabel(QStringLiteral("測定中..."), tablePage);
  measuringNote_->setObjectName(QStringLiteral("MeasuringNote"));
  measuringNote_->hide();
  buttons->addWidget(measuringNote_);
  buttons->addStretch();
  measuring_ = new BackgroundWork(this);
  // The confidence level of the intervals, at the end of the row of buttons.
  auto* confidenceLabel = new QLabel(QStringLiteral("信頼水準"), tablePage);
  confidence_ = new QComboBox(tablePage);
  confidence_->setObjectName(QStringLiteral("ConfidenceChoice"));
  for (double level : OfferedConfidences) confidence_->addItem(PercentText(level), level);
  confidenceLabel->setBuddy(confidence_);
  buttons->addWidget(confidenceLabel);
  buttons->addWidget(confidence_);
  connect(confidence_, &QComboBox::currentIndexChanged, this, &MeasurementWindow::Update);
  tableLayout->addLayout(buttons);
  tabs_->addTab(tablePage, QStringLiteral("表"));

  charts_ = new MeasurementCharts(dialogs_, workspace_, regions_, this);
  charts_->OnOptionsChanged = [this] {
    if (tabs_->currentIndex() == 1) charts_->UpdateHistogram();
    if (tabs_->currentIndex() == 2) charts_->UpdateProfile();
  };
  tabs_->addTab(charts_->HistogramTab(), QStringLiteral("ヒストグラム"));
  tabs_->addTab(charts_->ProfileTab(), QStringLiteral("プロファイル"));

  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, &MeasurementWindow::CopyTable);
  InstallRegionHistoryKeys(*this, regions_);

  // At most once per screen refresh: the timer only looks at the revisions,
  // and works the tables out when one changed.
  follow_ = new QTimer(this);
  follow_->setInterval(ScreenRefreshInterval(*this));
  connect(follow_, &QTimer::timeout, this, &MeasurementWindow::Follow);
  clock_.start();
  connect(tabs_, &QTabWidget::currentChanged, this, &MeasurementWindow::Update);
}

MeasurementWindow::~MeasurementWindow() {
  measuring_->Stop();  // before the members its result would go to
}

void MeasurementWindow::SetImageTitles(std::function<QString(ViewId)> titleOf) {
  titleOf_ = titleOf;
  charts_->TitleOf = std::move(titleOf);
}

void MeasurementWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  follow_->setInterval(ScreenRefreshInterval(*this));  // the screen it is on now
  Update();
  follow_->start();
  if (!fittedWidth_) {
    fittedWidth_ = true;
    FitWidthToTables();
  }
}

void MeasurementWindow::FitWidthToTables() {
  int tables = 0;
  for (const QTableView* table : {table_, comparison_})
    tables = std::max(tables, table->horizontalHeader()->length() + 2 * table->frameWidth() +
                                  table->verticalScrollBar()->sizeHint().width());
  // The margins of the window, the tab page and their layouts.
  const int margins = width() - table_->width();
  int wanted = std::max(width(), tables + margins);
  if (const QScreen* on = screen()) wanted = std::min(wanted, on->availableGeometry().width() - 40);
  if (wanted > width()) resize(wanted, height());
}

void MeasurementWindow::hideEvent(QHideEvent* event) {
  follow_->stop();
  QWidget::hideEvent(event);
}

MeasurementWindow::Inputs MeasurementWindow::CurrentInputs() const {
  Inputs inputs;
  for (ViewId view = 1; view <= ViewCount; ++view) {
    inputs.Planes[view - 1] = PlaneOf(workspace_, view).Revision();
    inputs.Shifters[view - 1] = workspace_.SettingsOf(view).Shifter;
    inputs.Titles[view - 1] = titleOf_ ? titleOf_(view) : QString::fromStdString(ImageName(view));
  }
  inputs.Regions = regions_.Revision();
  inputs.RegionContents = regions_.ContentRevision();
  inputs.Difference = imageThreeIsDifference_ && imageThreeIsDifference_();
  inputs.Confidence = Confidence();
  inputs.Tab = tabs_->currentIndex();
  return inputs;
}

void MeasurementWindow::Follow() {
  // Following takes at most a small share of the time: an update that took t
  // is followed by a pause of kFollowPause * t, counted from the first change
  // seen after it. A difference running meanwhile is then slowed by about
  // 1 / kFollowPause at most, however many regions, and a run shorter than
  // the pause is not slowed at all (the table follows right after it).
  if (shown_ == CurrentInputs()) {
    changeSeen_ = false;
    return;
  }
  const std::int64_t now = clock_.elapsed();
  if (!changeSeen_) {
    changeSeen_ = true;
    nextFollow_ = std::max(nextFollow_, now + pause_);
  }
  if (now < nextFollow_) return;
  const std::int64_t start = clock_.nsecsElapsed();
  Update();
  // The page is painted now rather than later, so that the cost counts it.
  if (QWidget* page = tabs_->currentWidget()) page->repaint();
  pause_ = (clock_.nsecsElapsed() - start) * kFollowPause / 1000000;
  nextFollow_ = clock_.elapsed() + pause_;
  changeSeen_ = false;
}

bool MeasurementWindow::Update() {
  const Inputs inputs = CurrentInputs();
  if (shown_ == inputs) return false;
  const bool tablesChanged =
      !shown_ || shown_->Planes != inputs.Planes ||
      shown_->RegionContents != inputs.RegionContents || shown_->Difference != inputs.Difference ||
      shown_->Confidence != inputs.Confidence || shown_->Titles != inputs.Titles;
  shown_ = inputs;
  if (tablesChanged) Recompute();
  // Only the chart in sight is drawn; the other follows when its tab is chosen.
  if (inputs.Tab == 1) charts_->UpdateHistogram();
  if (inputs.Tab == 2) charts_->UpdateProfile();
  return true;
}

void MeasurementWindow::Recompute() {
  ++updates_;
  const bool difference = shown_ && shown_->Difference;
  const std::vector<Region>& regions = regions_.Regions();
  const std::vector<std::size_t>& numbers = regions_.Numbers();
  std::int64_t work = 0;
  for (const Region& region : regions) work += EstimatedPixelWork(region.Geometry) * ViewCount;
  const double confidence = Confidence();
  // An image that holds nothing has no plane: MeasureImages gives it rows of
  // "—", left out of what is copied and saved.
  std::array<TableImage, ViewCount> images;
  for (ViewId view = 1; view <= ViewCount; ++view)
    images[view - 1] = {shown_->Titles[view - 1].toStdString(),
                        HoldsImage(workspace_, view) ? &PlaneOf(workspace_, view) : nullptr};
  if (work < kWorkOnTheSpot) {
    measuring_->Stop();
    ShowTables(MeasureImages(regions, numbers, images, difference, confidence));
    return;
  }
  // While a run changes the planes, the tables being worked out are let
  // finish and then worked out again, rather than started afresh each time
  // and never shown; new regions start them afresh.
  if (measuring_->Pending() && measuredRegions_ == regions_.ContentRevision()) {
    measureAgain_ = true;
    return;
  }
  measuredRegions_ = regions_.ContentRevision();
  measureAgain_ = false;
  // The thread works on copies: the planes change as a difference runs.
  auto copies = std::make_shared<std::array<CountPlane, ViewCount>>();
  for (ViewId view = 1; view <= ViewCount; ++view)
    if (images[view - 1].Plane) {
      CopyPlane(*images[view - 1].Plane, (*copies)[view - 1]);
      images[view - 1].Plane = &(*copies)[view - 1];
    }
  measuringNote_->show();
  measuring_->Start(
      [this, regions, numbers, copies, images, difference, confidence]() -> std::function<void()> {
        auto tables = std::make_shared<MeasurementTables>(
            MeasureImages(regions, numbers, images, difference, confidence));
        return [this, tables] {
          ShowTables(std::move(*tables));
          if (measureAgain_) Recompute();
        };
      });
}

bool MeasurementWindow::MeasuringInBackground() const {
  return measuring_->Pending();
}

void MeasurementWindow::ShowTables(MeasurementTables tables) {
  tables_ = std::move(tables);
  ShowRows(table_, tables_.Header, tables_.Rows);
  ShowRows(comparison_, ComparisonHeader(), tables_.ComparisonRows);
  measuringNote_->setVisible(measuring_->Pending());
}

void MeasurementWindow::ShowRows(QTableView* table, TableRow header, std::vector<TableRow> rows) {
  auto* model = static_cast<TableRowsModel*>(table->model());
  // The columns fit their texts when the table gets other rows or columns,
  // and otherwise keep their widths (and whatever widths the user gave them).
  const bool reshaped = model->Header() != header || model->Rows().size() != rows.size();
  model->SetRows(std::move(header), std::move(rows));
  // Every number whole in its column: new columns fit their texts; otherwise
  // a column only grows, so that it keeps still as the numbers change.
  FitColumns(*table, reshaped);
}

std::string MeasurementWindow::TableText(TableSeparator separator) const {
  return FormatMeasurementTables(tables_, separator);
}

double MeasurementWindow::Confidence() const {
  return confidence_->currentData().toDouble();
}

ConfidenceProblem MeasurementWindow::SetConfidence(double level) {
  const ConfidenceProblem problem = CheckConfidence(level);
  if (problem != ConfidenceProblem::None) return problem;
  int index = confidence_->findData(level);
  if (index < 0) {
    confidence_->addItem(PercentText(level), level);
    index = confidence_->count() - 1;
  }
  confidence_->setCurrentIndex(index);
  return problem;
}

void MeasurementWindow::CopyTable() {
  Update();
  measuring_->Finish();
  QApplication::clipboard()->setText(QString::fromStdString(TableText(TableSeparator::Tab)));
}

void MeasurementWindow::SaveTableCsv() {
  Update();
  AskAndWrite(dialogs_, this, tableFile_, FileKind::Table, QStringLiteral("表"),
              [this](const std::string& name) {
                measuring_->Finish();
                WriteBytes(name, TableText(TableSeparator::Comma));
              });
}

void MeasurementWindow::LoadRegions() {
  ReadRegionsFile(false);
}

void MeasurementWindow::ReplaceRegions() {
  ReadRegionsFile(true);
}

void MeasurementWindow::ReadRegionsFile(bool replace) {
  const std::optional<QString> name =
      dialogs_.AskOpenFileName(this, regionFile_, FileKind::Regions);
  if (!name) return;
  regionFile_ = *name;
  RegionFileContents loaded;
  try {
    loaded = ReadRegionFile(FileSystemName(*name));
  } catch (const std::exception& error) {
    // Nothing is loaded: the regions drawn stay as they are.
    dialogs_.ShowMessage(
        FileErrorText(QStringLiteral("領域ファイルを読み込めません"), *name, error));
    return;
  }
  // One step of the history either way: DS9 adds a file's regions to those
  // drawn; 領域置換 puts them in place of all.
  replace ? regions_.SetAll(std::move(loaded.Regions)) : regions_.AddAll(std::move(loaded.Regions));
  Update();
  if (!loaded.Warnings.empty()) dialogs_.ShowMessage(SkippedRegionsText(*name, loaded.Warnings));
}

void MeasurementWindow::SaveRegions() {
  AskAndWrite(dialogs_, this, regionFile_, FileKind::Regions, QStringLiteral("領域ファイル"),
              [this](const std::string& name) { WriteRegionFile(name, regions_.Regions()); });
}

void MeasurementWindow::SaveWork() {
  if (OnSaveWork) OnSaveWork();
}

void MeasurementWindow::LoadWork() {
  if (OnLoadWork) OnLoadWork();
}

}  // namespace tkv::ui
