/*
 * Shows how far a run has come and how long it still needs. Begin resets the clock fields and
 * watches the top-level window; between Begin and End the event filter adds up the time that
 * window is blocked, and Scanned passes on to Show only the redraws that are due, where the
 * estimate is made from WorkingMs.
 */
#include "ui/DifferenceProgress.h"

#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace tkv::ui {

namespace {

constexpr qint64 kRedrawIntervalMs = 16;
// Scans before the time left is estimated: the first ones say little.
constexpr std::int32_t kScansBeforeEstimate = 3;

}  // namespace

DifferenceProgress::DifferenceProgress(QWidget* parent)
    : QProgressBar(parent), clock_([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {
  setFocusPolicy(Qt::NoFocus);
  setMinimum(0);
  hide();
}

void DifferenceProgress::Begin(std::int32_t scans) {
  // A maximum of 0 would make Qt show a busy indicator instead of a bar.
  setMaximum(std::max(scans, 1));
  setValue(0);
  setFormat(QStringLiteral("%v / %m スキャン"));
  startMs_ = clock_();
  heldMs_ = 0;
  holdStartMs_ = -1;
  shownMs_ = -1;
  // A modal box or dialog blocks the window, and the run waits for it.
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = window();
  watchedWindow_->installEventFilter(this);
  show();
}

bool DifferenceProgress::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_) {
    if (event->type() == QEvent::WindowBlocked && holdStartMs_ < 0) holdStartMs_ = clock_();
    if (event->type() == QEvent::WindowUnblocked && holdStartMs_ >= 0) {
      heldMs_ += clock_() - holdStartMs_;
      holdStartMs_ = -1;
    }
  }
  return QProgressBar::eventFilter(watched, event);
}

std::int64_t DifferenceProgress::WorkingMs() const {
  const std::int64_t now = clock_();
  const std::int64_t holding = holdStartMs_ >= 0 ? now - holdStartMs_ : 0;
  // A hold still open counts too: at 10000 ms, started at 1000, with 2000 held before and a hold
  // since 9000, 6000 ms were worked.
  return std::max<std::int64_t>(now - startMs_ - heldMs_ - holding, 0);
}

void DifferenceProgress::Scanned(std::int32_t scanCount) {
  // Moved ahead of the redraw check, since QProgressBar ignores a value above its maximum.
  if (scanCount > maximum()) setMaximum(scanCount);
  if (shownMs_ >= 0 && clock_() - shownMs_ < kRedrawIntervalMs) return;
  Show(scanCount);
}

void DifferenceProgress::Show(std::int32_t scanCount) {
  shownMs_ = clock_();
  QString text = QStringLiteral("%v / %m スキャン");
  if (scanCount >= kScansBeforeEstimate) {
    // Later scans handle fewer pixels than the first ones, so this errs long.
    const double perScan = WorkingMs() / 1000.0 / scanCount;
    // 6 s worked over 3 of 10 scans gives 2 s a scan and 14 s left.
    const double left = perScan * (maximum() - scanCount);
    text += QStringLiteral("  残り約%1秒").arg(std::ceil(left));
  }
  setFormat(text);
  setValue(scanCount);
}

void DifferenceProgress::End() {
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = nullptr;
  hide();
}

}  // namespace tkv::ui
