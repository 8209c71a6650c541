/*
 * Shows a series one frame at a time and runs longer passes over it on a worker thread. The
 * slider, the number box and the play timer all lead to ShowFrame(), which reads into
 * frameWorkspace_ on the window's own thread. Summing goes through RunTask(), whose end callback
 * first frees the controls and then either reports the error or runs the caller's onSuccess.
 * Open() swaps series_ only while no work runs, and UpdateControls() has to follow each change of
 * the series or of the running state.
 */
#include "ui/SeriesWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "arith/Accumulation.h"
#include "codec/CountExchange.h"
#include "codec/StackFrames.h"
#include "core/SeriesError.h"
#include "ui/Dialogs.h"
#include "ui/FileCommands.h"
#include "ui/FileDrop.h"
#include "ui/LargeView.h"
#include "ui/SeriesKinetics.h"
#include "ui/SeriesTask.h"
#include "ui/Toolkit.h"

namespace tkv::ui {

namespace {

// File names are held as the bytes of the file system and need its decoding; error texts are read
// as UTF-8 instead.
QString Text(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

// An error that carries a file name reads "a.fits: text", one without it just "text".
QString SeriesErrorCaption(const SeriesError& error) {
  QString text = QString::fromStdString(SeriesErrorText(error));
  if (!error.FileName().empty()) text = Text(error.FileName()) + QStringLiteral(": ") + text;
  return text;
}

}  // namespace

SeriesWindow::SeriesWindow(RegionList& regions, Dialogs& dialogs, ShowSum showSum, QWidget* parent)
    : QWidget(parent, Qt::Window),
      regions_(regions),
      dialogs_(dialogs),
      showSum_(std::move(showSum)) {
  setObjectName(QStringLiteral("SeriesWindow"));
  setWindowTitle(QStringLiteral("系列"));
  setFont(FormFont());
  resize(960, 760);

  auto* layout = new QVBoxLayout(this);
  auto* sourceRow = new QHBoxLayout;
  QPushButton* openFile = Button(this, "OpenSeriesButton", QStringLiteral("開く..."));
  QPushButton* openFolder = Button(this, "OpenFolderButton", QStringLiteral("フォルダ..."));
  connect(openFile, &QPushButton::clicked, this, &SeriesWindow::OpenFileCommand);
  connect(openFolder, &QPushButton::clicked, this, &SeriesWindow::OpenFolderCommand);
  sourceLabel_ = new QLabel(
      QStringLiteral(
          "フォルダ、リストファイル、FITS/TIFF のスタックを開くか、ここへドロップします"),
      this);
  sourceLabel_->setObjectName(QStringLiteral("SeriesSource"));
  // Plain text, so that a name that looks like markup is shown as it is written.
  sourceLabel_->setTextFormat(Qt::PlainText);
  sourceRow->addWidget(openFile);
  sourceRow->addWidget(openFolder);
  sourceRow->addWidget(sourceLabel_, 1);
  layout->addLayout(sourceRow);

  tabs_ = new QTabWidget(this);
  auto* framePage = new QWidget;
  BuildFramePage(framePage);
  tabs_->addTab(framePage, QStringLiteral("フレーム"));
  // task_ is not set yet at this point, so the constructor of SeriesKinetics must not call
  // Working() or RunTask().
  kinetics_ = new SeriesKinetics(*this);
  tabs_->addTab(kinetics_, QStringLiteral("カイネティクス"));
  layout->addWidget(tabs_, 1);

  auto* progressRow = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("SeriesProgress"));
  progress_->setFormat(QStringLiteral("%v / %m"));
  stop_ = Button(this, "SeriesStopButton", QStringLiteral("中断"));
  connect(stop_, &QPushButton::clicked, this, &SeriesWindow::StopWork);
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(stop_);
  layout->addLayout(progressRow);

  task_ = new SeriesTask(this);
  new FileDrop(
      this, [this](const QString& name) { Open(name); }, DropKind::FileOrFolder);
  // Comes last because it uses the controls of both pages and asks task_ whether work is running.
  UpdateControls();
}

// Left to Qt, the task would be deleted as a child by the base class, after series_ and the other
// members its callbacks use are gone. Deleting it here also takes it out of the list of children,
// so it is not deleted twice.
SeriesWindow::~SeriesWindow() {
  // The work reads the series and reports here: it ends first.
  delete task_;
}

void SeriesWindow::BuildFramePage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  view_ = new LargeView(page, frameWorkspace_, 1, DisplayScale{}, dialogs_);
  // Makes the view part of the page rather than a window of its own. With delete-on-close off,
  // closing it cannot leave view_ dangling.
  view_->setWindowFlags(Qt::Widget);
  view_->setAttribute(Qt::WA_DeleteOnClose, false);
  layout->addWidget(view_, 1);

  auto* playRow = new QHBoxLayout;
  play_ = Button(page, "PlayButton", QStringLiteral("再生"));
  connect(play_, &QPushButton::clicked, this, [this] { Playing() ? Pause() : Play(); });
  rate_ = new QDoubleSpinBox(page);
  rate_->setObjectName(QStringLiteral("PlayRate"));
  rate_->setRange(0.1, 100);
  rate_->setDecimals(1);
  rate_->setValue(10);
  rate_->setSuffix(QStringLiteral(" コマ/秒"));
  // Connected after the value is set: SetRate() uses player_, which is made only at the end of
  // this method.
  connect(rate_, &QDoubleSpinBox::valueChanged, this, &SeriesWindow::SetRate);
  slider_ = new QSlider(Qt::Horizontal, page);
  slider_->setObjectName(QStringLiteral("FrameSlider"));
  slider_->setRange(1, 1);
  frameNumber_ = new QSpinBox(page);
  frameNumber_->setObjectName(QStringLiteral("FrameNumber"));
  frameNumber_->setRange(1, 1);
  // With tracking on, typing 120 would show frames 1 and 12 on the way.
  frameNumber_->setKeyboardTracking(false);
  frameCount_ = new QLabel(QStringLiteral("/ 0"), page);
  // Both controls count from 1 and ShowFrame() from 0, so value 1 asks for index 0.
  connect(slider_, &QSlider::valueChanged, this,
          [this](int value) { ShowFrame(static_cast<std::size_t>(value - 1)); });
  connect(frameNumber_, &QSpinBox::valueChanged, this,
          [this](int value) { ShowFrame(static_cast<std::size_t>(value - 1)); });
  playRow->addWidget(play_);
  playRow->addWidget(rate_);
  playRow->addWidget(slider_, 1);
  playRow->addWidget(frameNumber_);
  playRow->addWidget(frameCount_);
  layout->addLayout(playRow);

  frameName_ = new QLabel(page);
  frameName_->setObjectName(QStringLiteral("FrameName"));
  frameName_->setTextFormat(Qt::PlainText);
  layout->addWidget(frameName_);

  auto* sumRow = new QHBoxLayout;
  first_ = new QSpinBox(page);
  first_->setObjectName(QStringLiteral("FirstFrame"));
  last_ = new QSpinBox(page);
  last_->setObjectName(QStringLiteral("LastFrame"));
  for (QSpinBox* box : {first_, last_}) box->setRange(1, 1);
  toImage1_ = Button(page, "AccumulateImage1", QStringLiteral("Image 1 に積算"));
  toImage2_ = Button(page, "AccumulateImage2", QStringLiteral("Image 2 に積算"));
  connect(toImage1_, &QPushButton::clicked, this, [this] { AccumulateInto(1); });
  connect(toImage2_, &QPushButton::clicked, this, [this] { AccumulateInto(2); });
  skipBad_ = new QCheckBox(QStringLiteral("不良フレームを飛ばす"), page);
  skipBad_->setObjectName(QStringLiteral("SkipBadFrames"));
  sumRow->addWidget(new QLabel(QStringLiteral("フレーム"), page));
  sumRow->addWidget(first_);
  sumRow->addWidget(new QLabel(QStringLiteral("〜"), page));
  sumRow->addWidget(last_);
  sumRow->addWidget(toImage1_);
  sumRow->addWidget(toImage2_);
  sumRow->addWidget(skipBad_);
  sumRow->addStretch();
  layout->addLayout(sumRow);

  player_ = new QTimer(this);
  connect(player_, &QTimer::timeout, this, &SeriesWindow::NextFrame);
  // Gives the timer its first interval, since setting the default rate above reached no slot.
  SetRate();
}

// The new series is opened into a local pointer, so a failure returns before series_, the names or
// the ranges are touched. Work that runs refuses the call without a message.
bool SeriesWindow::Open(const QString& name) {
  if (Working()) return false;
  std::shared_ptr<const FrameSeries> opened;
  try {
    const std::vector<std::string> names = {FileSystemName(name)};
    opened = std::make_shared<const FrameSeries>(OpenSeries(names, StackOpenerWith(&LinkedCodec)));
  } catch (const SeriesError& error) {
    dialogs_.ShowMessage(QStringLiteral("系列を開けません:\n") + SeriesErrorCaption(error));
    return false;
  } catch (const std::exception& error) {
    ShowError(QStringLiteral("系列を開けません: ") + name, error);
    return false;
  }
  Pause();
  series_ = std::move(opened);
  source_ = name;
  lastOpened_ = name;
  sourceLabel_->setText(QStringLiteral("%1 (%2 フレーム)").arg(name).arg(series_->Size()));
  sourceLabel_->setToolTip(name);
  // The controls hold int values, so a longer series is cut at INT_MAX for them.
  const int frames = static_cast<int>(std::min<std::size_t>(series_->Size(), INT_MAX));
  for (QSpinBox* box : {frameNumber_, first_, last_}) {
    // A shorter series can move the value: a box at 50 given the range 1 to 10 jumps to 10.
    // Unblocked, that would call ShowFrame() before current_ is reset below.
    const QSignalBlocker quiet(box);
    box->setRange(1, frames);
  }
  {
    const QSignalBlocker quiet(slider_);
    slider_->setRange(1, frames);
  }
  // The range to sum starts out as the whole series.
  first_->setValue(1);
  last_->setValue(frames);
  frameCount_->setText(QStringLiteral("/ %1").arg(frames));
  // Matches no index, so ShowFrame(0) really reads. If current_ were still 0 from the series
  // before, it would return early and leave the old picture.
  current_ = static_cast<std::size_t>(-1);
  ShowFrame(0);
  UpdateControls();
  return true;
}

void SeriesWindow::OpenFileCommand() {
  if (const std::optional<QString> name =
          dialogs_.AskOpenFileName(this, lastOpened_, FileKind::Series))
    Open(*name);
}

void SeriesWindow::OpenFolderCommand() {
  if (const std::optional<QString> name = dialogs_.AskFolderName(this, lastOpened_)) Open(*name);
}

void SeriesWindow::ShowFrame(std::size_t index) {
  if (!series_ || index >= series_->Size()) return;
  {
    // Setting one control would otherwise emit valueChanged and call back into this method.
    const QSignalBlocker quietSlider(slider_), quietNumber(frameNumber_);
    slider_->setValue(static_cast<int>(index + 1));
    frameNumber_->setValue(static_cast<int>(index + 1));
  }
  if (index == current_) return;
  // Set before the read, so a bad frame counts as the current one too: asking for it again does
  // not retry it, and playing on moves to the frame after it.
  current_ = index;
  try {
    series_->Read(index, frameWorkspace_.Plane1);
    frameName_->setText(Text(series_->FrameName(index)));
    frameName_->setStyleSheet(QString());
  } catch (const SeriesError& error) {
    // The picture keeps the last frame read; the name says why it is not this one.
    frameName_->setText(SeriesErrorCaption(error));
    frameName_->setStyleSheet(QStringLiteral("color: #c00000"));
    Pause();
  }
  view_->Follow();
}

void SeriesWindow::Play() {
  if (!series_ || series_->Size() < 2) return;
  // With 10 frames and current_ at 9, 9 + 1 reaches the size and playing begins again at index 0.
  if (current_ + 1 >= series_->Size()) ShowFrame(0);  // from the start again
  player_->start();
  play_->setText(QStringLiteral("一時停止"));
}

// Harmless when nothing plays, so callers need not ask first.
void SeriesWindow::Pause() {
  player_->stop();
  play_->setText(QStringLiteral("再生"));
}

bool SeriesWindow::Playing() const {
  return player_->isActive();
}

// The last frame stays for one full interval; the tick after it finds no next frame and stops the
// timer.
void SeriesWindow::NextFrame() {
  if (!series_ || current_ + 1 >= series_->Size()) {
    Pause();
    return;
  }
  ShowFrame(current_ + 1);
}

void SeriesWindow::SetRate() {
  // 10 frames a second give 100 ms, 3 give 333 ms. The floor of 1 keeps out an interval of 0, with
  // which the timer would fire on each pass of the event loop.
  player_->setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / rate_->value()))));
}

// The range is taken from the boxes as they count, from 1, so frames 3 to 10 of run.tif are
// labelled "run.tif [3..10]". Range and label are fixed here, before the work starts, and later
// changes to the boxes do not reach them.
void SeriesWindow::AccumulateInto(ViewId view) {
  if (!series_) return;
  const FrameRange range{static_cast<std::size_t>(first_->value()),
                         static_cast<std::size_t>(last_->value())};
  auto result = std::make_shared<Accumulation>();
  const std::shared_ptr<const FrameSeries> series = series_;
  const QString name = QStringLiteral("%1 [%2..%3]").arg(source_).arg(range.First).arg(range.Last);
  // The work captures no window, only shared pointers: its copy of the series keeps the frames
  // alive, and the result is filled by the worker and read by the second function after the worker
  // has ended.
  RunTask(
      [series, range, result](const SeriesRunControl& control) {
        *result = AccumulateFrames(*series, range, control);
      },
      [this, view, result, name] {
        CountPlane counts;
        const std::int64_t held = SumToCounts(result->Sum, counts);
        showSum_(view, counts, result->Header, name);
        // What there is to tell about the sum is gathered into one message, shown after the image
        // is in place; with no pixel held at the limit and no frame skipped there is none.
        QStringList notes;
        if (held > 0)
          notes << QStringLiteral("和が 65535 を超えた %1 画素を 65535 としました。").arg(held);
        if (!result->Skipped.empty()) {
          notes << QStringLiteral("不良フレーム %1 枚を飛ばしました:").arg(result->Skipped.size());
          for (const SeriesError& skipped : result->Skipped) notes << SeriesErrorCaption(skipped);
        }
        if (!notes.isEmpty()) dialogs_.ShowMessage(notes.join(QLatin1Char('\n')));
      });
}

bool SeriesWindow::RunTask(const std::function<void(const SeriesRunControl&)>& work,
                           const std::function<void()>& onSuccess) {
  // Playing stops even when the task then refuses the work.
  Pause();
  // A range of 0 to 0 would turn the bar into a busy indicator; 0 to 1 shows it empty until the
  // first report.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  const bool started = task_->Start(
      work, skipBad_->isChecked(),
      [this](std::size_t done, std::size_t total) {
        progress_->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
        progress_->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
      },
      [this, onSuccess](std::exception_ptr error) {
        // The task no longer counts as running here, so the controls are free again before a
        // message appears or onSuccess starts further work.
        UpdateControls();
        try {
          if (error) std::rethrow_exception(error);
        } catch (const SeriesError& e) {
          // A stop was asked for, by the button or by closing, so it ends without a message and
          // without onSuccess.
          if (e.Code() != SeriesErrorCode::Stopped)
            dialogs_.ShowMessage(QStringLiteral("系列を読めません:\n") + SeriesErrorCaption(e));
          return;
        } catch (const std::exception& e) {
          ShowError(QStringLiteral("系列を読めません:"), e);
          return;
        }
        onSuccess();
      });
  // Called after Start(), since only then does Working() tell that the task runs.
  UpdateControls();
  return started;
}

// Returns at once; the controls change when the end callback arrives.
void SeriesWindow::StopWork() {
  task_->Stop();
}

bool SeriesWindow::Working() const {
  return task_->Running();
}

void SeriesWindow::UpdateControls() {
  const bool open = series_ != nullptr;
  const bool idle = !Working();
  // The frame controls stay usable during work, so frames may be read on the window's thread while
  // the worker runs.
  for (QWidget* control : std::initializer_list<QWidget*>{play_, slider_, frameNumber_, rate_})
    control->setEnabled(open);
  // These start new work or set its range, so they need a series and an idle task.
  for (QWidget* control : std::initializer_list<QWidget*>{first_, last_, toImage1_, toImage2_,
                                                          kinetics_->ComputeButton()})
    control->setEnabled(open && idle);
  stop_->setEnabled(!idle);
  progress_->setEnabled(!idle);
}

void SeriesWindow::ShowError(const QString& what, const std::exception& error) {
  dialogs_.ShowMessage(what + QLatin1Char('\n') + QString::fromStdString(error.what()));
}

void SeriesWindow::closeEvent(QCloseEvent* event) {
  // Closing stops what runs: nothing of it is wanted any more.
  Pause();
  // Stop() has to come before Wait(), which would otherwise block the window until the work ran
  // through. Wait() delivers the end within this call, so work that had already finished still
  // runs its onSuccess. With no work running, both calls change nothing that lasts, as Start()
  // resets the stop flag.
  task_->Stop();
  task_->Wait();
  QWidget::closeEvent(event);
}

}  // namespace tkv::ui
