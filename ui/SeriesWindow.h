#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "arith/SeriesRun.h"
#include "core/FrameSeries.h"
#include "core/ImageWorkspace.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace tkv::ui {

class Dialogs;
class LargeView;
class RegionList;
class SeriesKinetics;
class SeriesTask;

// The "系列" window: a series of frames (a folder, a list file or a stack,
// opened by its buttons or dropped on it) played frame by frame in a large
// view with its scales, colour maps and colour bar; a range of frames summed
// into Image 1 or Image 2; and on its kinetics page the light curves of the
// regions drawn on the main views. Reading many frames runs off the window's
// thread, with a progress bar and "中断". Non-modal; it stores nothing.
class SeriesWindow : public QWidget {
 public:
  // Puts a sum of frames into view 1 or 2 of the main window as a loaded
  // image: its counts, the first frame's header and a name for its label.
  using ShowSum = std::function<void(ViewId view, const CountPlane& counts,
                                     const HeaderBlock& header, const QString& name)>;

  SeriesWindow(RegionList& regions, Dialogs& dialogs, ShowSum showSum, QWidget* parent = nullptr);
  ~SeriesWindow() override;

  // Opens a folder, a list file or a stack as the series shown (the first
  // frame). A series that cannot be opened is refused in a message and the
  // one shown stays. True when it opened.
  bool Open(const QString& name);
  void OpenFileCommand();    // "開く..."
  void OpenFolderCommand();  // "フォルダ..."

  const FrameSeries* Series() const { return series_.get(); }
  std::shared_ptr<const FrameSeries> SharedSeries() const { return series_; }
  const QString& SourceName() const { return source_; }

  // Shows frame `index` (from 0); a bad frame is named under the view, the
  // picture stays, and playing stops.
  void ShowFrame(std::size_t index);
  std::size_t CurrentFrame() const { return current_; }
  const CountPlane& FramePlane() const { return frameWorkspace_.Plane1; }

  void Play();
  void Pause();
  bool Playing() const;

  // Sums frames first..last (the spin boxes) into Image 1 or Image 2.
  void AccumulateInto(ViewId view);
  // Asks running work to stop after the frame in progress.
  void StopWork();
  bool Working() const;

  // Runs work on the series off the window's thread (see SeriesTask) with
  // the progress bar and "中断"; `onSuccess` runs on the window's thread when
  // the work ran through, and any error is shown in a message. False when
  // other work is running.
  bool RunTask(const std::function<void(const SeriesRunControl&)>& work,
               const std::function<void()>& onSuccess);
  // Shows `error` in a message after `what`.
  void ShowError(const QString& what, const std::exception& error);
  Dialogs& MessageDialogs() const { return dialogs_; }
  RegionList& Regions() const { return regions_; }

  LargeView* View() const { return view_; }
  QTabWidget* Tabs() const { return tabs_; }
  QSlider* Slider() const { return slider_; }
  QSpinBox* FrameNumber() const { return frameNumber_; }
  QLabel* FrameName() const { return frameName_; }
  QPushButton* PlayButton() const { return play_; }
  QDoubleSpinBox* Rate() const { return rate_; }
  QSpinBox* First() const { return first_; }
  QSpinBox* Last() const { return last_; }
  QCheckBox* SkipBadFrames() const { return skipBad_; }
  QPushButton* AccumulateButton(ViewId view) const { return view == 1 ? toImage1_ : toImage2_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* StopButton() const { return stop_; }
  SeriesKinetics* Kinetics() const { return kinetics_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFramePage(QWidget* page);
  void NextFrame();
  void SetRate();
  void UpdateControls();

  RegionList& regions_;
  Dialogs& dialogs_;
  ShowSum showSum_;
  std::shared_ptr<const FrameSeries> series_;
  QString source_;
  QString lastOpened_;
  std::size_t current_ = 0;
  ImageWorkspace frameWorkspace_;  // Plane1 is the frame shown

  QLabel* sourceLabel_;
  QTabWidget* tabs_;
  LargeView* view_;
  QSlider* slider_;
  QSpinBox* frameNumber_;
  QLabel* frameCount_;
  QLabel* frameName_;
  QPushButton* play_;
  QDoubleSpinBox* rate_;
  QTimer* player_;
  QSpinBox* first_;
  QSpinBox* last_;
  QCheckBox* skipBad_;
  QPushButton* toImage1_;
  QPushButton* toImage2_;
  QProgressBar* progress_;
  QPushButton* stop_;
  SeriesTask* task_;
  SeriesKinetics* kinetics_ = nullptr;
};

}  // namespace tkv::ui
