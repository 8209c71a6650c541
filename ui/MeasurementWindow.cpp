#include "ui/MeasurementWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/DecimalText.h"
#include "core/IoError.h"
#include "core/Measurement.h"
#include "core/MeasurementTables.h"
#include "core/RegionFile.h"
#include "core/SafeWrite.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/MeasurementCharts.h"
#include "ui/RegionCommands.h"
#include "ui/RegionList.h"
#include "ui/RegionTableManager.h"
#include "ui/TableRowsModel.h"
#include "ui/Toolkit.h"

namespace tkv::ui {

namespace {

// The pause after an update, in multiples of the time the update took.
constexpr std::int64_t kFollowPause = 30;

std::string FileSystemName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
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
  buttons->addStretch();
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

  charts_ = new MeasurementCharts(dialogs_, this);
  tabs_->addTab(charts_->HistogramTab(), QStringLiteral("ヒストグラム"));
  tabs_->addTab(charts_->ProfileTab(), QStringLiteral("プロファイル"));

  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, &MeasurementWindow::CopyTable);
  InstallRegionHistoryKeys(*this, regions_);

  // At most once per screen refresh: the timer only looks at the revisions,
  // and works the tables out when one changed.
  follow_ = new QTimer(this);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  follow_->setInterval(static_cast<int>(std::ceil(1000.0 / rate)));
  connect(follow_, &QTimer::timeout, this, &MeasurementWindow::Follow);
  clock_.start();
  connect(tabs_, &QTabWidget::currentChanged, this, &MeasurementWindow::Update);
}

MeasurementWindow::~MeasurementWindow() = default;

void MeasurementWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Update();
  follow_->start();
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
  }
  inputs.Regions = regions_.Revision();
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
      !shown_ || shown_->Planes != inputs.Planes || shown_->Regions != inputs.Regions ||
      shown_->Difference != inputs.Difference || shown_->Confidence != inputs.Confidence;
  shown_ = inputs;
  if (tablesChanged) Recompute();
  // Only the chart in sight is drawn; the other follows when its tab is chosen.
  if (inputs.Tab == 1) charts_->UpdateHistogram(workspace_);
  if (inputs.Tab == 2) charts_->UpdateProfile(workspace_, regions_);
  return true;
}

void MeasurementWindow::Recompute() {
  ++updates_;
  // An image that holds nothing is not measured: it has no rows, and the
  // comparison needs both Image 1 and Image 2.
  std::array<TableImage, ViewCount> images;
  for (ViewId view = 1; view <= ViewCount; ++view)
    images[view - 1] = {MeasurementImageName(view),
                        HoldsImage(workspace_, view) ? &PlaneOf(workspace_, view) : nullptr};
  tables_ = MeasureImages(RegionSet(regions_.Regions()), regions_.Numbers(), images,
                          shown_ && shown_->Difference, Confidence());
  ShowRows(table_, tables_.Header, tables_.Rows);
  ShowRows(comparison_, ComparisonHeader(), tables_.ComparisonRows);
}

void MeasurementWindow::ShowRows(QTableView* table, TableRow header, std::vector<TableRow> rows) {
  auto* model = static_cast<TableRowsModel*>(table->model());
  // The columns fit their texts when the table gets other rows or columns,
  // and otherwise keep their widths (and whatever widths the user gave them).
  const bool reshaped = model->Header() != header || model->Rows().size() != rows.size();
  model->SetRows(std::move(header), std::move(rows));
  if (reshaped) table->resizeColumnsToContents();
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
  QApplication::clipboard()->setText(QString::fromStdString(TableText(TableSeparator::Tab)));
}

void MeasurementWindow::ShowFileError(const QString& what, const QString& fileName,
                                      const std::exception& error) {
  dialogs_.ShowMessage(
      QStringLiteral("%1 %2\n%3").arg(what, fileName, QString::fromStdString(error.what())));
}

void MeasurementWindow::SaveTableCsv() {
  const std::optional<QString> name =
      dialogs_.AskSaveFileName(this, tableFile_, QStringLiteral("csv"));
  if (!name) return;
  tableFile_ = WithDefaultExt(*name, QStringLiteral("csv"));
  Update();
  try {
    WriteFileContents(FileSystemName(tableFile_), Bytes(TableText(TableSeparator::Comma)));
  } catch (const std::exception& error) {
    ShowFileError(QStringLiteral("表を保存できません:"), tableFile_, error);
  }
}

void MeasurementWindow::LoadRegions() {
  ReadRegionsFile(false);
}

void MeasurementWindow::ReplaceRegions() {
  ReadRegionsFile(true);
}

void MeasurementWindow::ReadRegionsFile(bool replace) {
  const std::optional<QString> name = dialogs_.AskOpenFileName(this, regionFile_);
  if (!name) return;
  regionFile_ = *name;
  std::vector<Region> loaded;
  try {
    loaded = ReadRegionFile(FileSystemName(*name));
  } catch (const std::exception& error) {
    // Nothing is loaded: the regions drawn stay as they are.
    ShowFileError(QStringLiteral("領域ファイルを読み込めません:"), *name, error);
    return;
  }
  // One step of the history either way: DS9 adds a file's regions to those
  // drawn; 領域置換 puts them in place of all.
  replace ? regions_.SetAll(std::move(loaded)) : regions_.AddAll(std::move(loaded));
  Update();
}

void MeasurementWindow::SaveRegions() {
  const std::optional<QString> name =
      dialogs_.AskSaveFileName(this, regionFile_, QStringLiteral("reg"));
  if (!name) return;
  regionFile_ = WithDefaultExt(*name, QStringLiteral("reg"));
  try {
    WriteRegionFile(FileSystemName(regionFile_), regions_.Regions());
  } catch (const std::exception& error) {
    ShowFileError(QStringLiteral("領域ファイルを保存できません:"), regionFile_, error);
  }
}

void MeasurementWindow::SaveWork() {
  if (OnSaveWork) OnSaveWork();
}

void MeasurementWindow::LoadWork() {
  if (OnLoadWork) OnLoadWork();
}

}  // namespace tkv::ui
