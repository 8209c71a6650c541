#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <cstdint>

namespace tkv::ui {

// The progress bar of a running difference. The number of scans is known when
// the run starts: every scan takes one photon from each pixel of the work
// plane that still holds one, so a run takes its largest count plus one
// scans. After the first scans the bar also estimates the time left. It is
// hidden while no difference runs.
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

 private:
  void Show(std::int32_t scanCount);

  QElapsedTimer running_;
  QElapsedTimer sinceShown_;
};

}  // namespace tkv::ui
