#pragma once

#include <QProgressBar>
#include <cstdint>
#include <functional>

namespace tkv::ui {

// The progress bar of a running difference. The number of scans is known when
// the run starts: every scan takes one photon from each pixel of the work
// plane that still holds one, so a run takes its largest count plus one
// scans. After the first scans the bar also estimates the time left, from the
// time the run was working: while a modal box or dialog holds the run (its
// window is blocked), the clock of the estimate stands still. It is hidden
// while no difference runs.
class DifferenceProgress : public QProgressBar {
 public:
  explicit DifferenceProgress(QWidget* parent);

  // Shows the bar for a run of `scans` scans.
  void Begin(std::int32_t scans);
  // Cheap enough for every scan: the bar itself is redrawn at most at screen
  // rate. A run that goes beyond its expected end (its work plane changed
  // under it) moves the end along.
  void Scanned(std::int32_t scanCount);
  // Hides the bar.
  void End();

  // Shows the bar for the lifetime of a run, however the run ends.
  class Run {
   public:
    Run(DifferenceProgress& bar, std::int32_t scans) : bar_(bar) { bar_.Begin(scans); }
    ~Run() { bar_.End(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    DifferenceProgress& bar_;
  };

  // Milliseconds of a steady clock; tests give their own.
  using Clock = std::function<std::int64_t()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show(std::int32_t scanCount);
  // Milliseconds the run has been working: since Begin, less the holds.
  std::int64_t WorkingMs() const;

  Clock clock_;
  QObject* watchedWindow_ = nullptr;
  std::int64_t startMs_ = 0;
  std::int64_t heldMs_ = 0;        // ended holds
  std::int64_t holdStartMs_ = -1;  // -1: not held now
  std::int64_t shownMs_ = -1;      // -1: not drawn since Begin
};

}  // namespace tkv::ui
