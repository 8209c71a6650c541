#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>

namespace tkv::ui {

class TLabel;

// The two progress labels of a running difference, "ScanNum=…" and
// "引けなかったフォトン数=…". Their texts are those of the last scan whenever
// events can run, so that a box opened between two scans, or a save, sees the
// count that goes with the plane. Painting them, and the text layout that
// sizing a label to its text takes, happen at most at screen rate: a run can
// make thousands of scans in a few milliseconds. Between two paints the
// labels' updates are off; the screen catches up within a frame, also while a
// modal box runs its own event loop. When the run ends (the object goes) the
// labels are sized to their last texts and painted.
class ProgressLabels : public QObject {
 public:
  ProgressLabels(TLabel& scans, TLabel& unsubtracted);
  ~ProgressLabels() override;
  ProgressLabels(const ProgressLabels&) = delete;
  ProgressLabels& operator=(const ProgressLabels&) = delete;

  void Show(std::int32_t scanCount, std::int64_t unsubtractedCount);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPainting(bool on);

  TLabel& scans_;
  TLabel& unsubtracted_;
  bool painting_ = true;         // the labels' updates are on
  bool paintedSinceOn_ = false;  // and they have been painted since
  QElapsedTimer sinceOn_;
  QElapsedTimer sincePaint_;
  QTimer catchUp_;  // turns painting back on a frame after the last paint
};

}  // namespace tkv::ui
