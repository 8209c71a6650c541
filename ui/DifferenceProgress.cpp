#include "ui/DifferenceProgress.h"

#include <algorithm>
#include <cmath>

namespace tkv::ui {

namespace {

constexpr qint64 kRedrawIntervalMs = 16;
// Scans before the time left is estimated: the first ones say little.
constexpr std::int32_t kScansBeforeEstimate = 3;

}  // namespace

DifferenceProgress::DifferenceProgress(QWidget* parent) : QProgressBar(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMinimum(0);
  hide();
}

void DifferenceProgress::Begin(std::int32_t scans) {
  setMaximum(std::max(scans, 1));
  setValue(0);
  setFormat(QStringLiteral("%v / %m スキャン"));
  running_.start();
  sinceShown_.invalidate();
  show();
}

void DifferenceProgress::Scanned(std::int32_t scanCount) {
  if (scanCount > maximum()) setMaximum(scanCount);
  if (sinceShown_.isValid() && sinceShown_.elapsed() < kRedrawIntervalMs) return;
  Show(scanCount);
}

void DifferenceProgress::Show(std::int32_t scanCount) {
  sinceShown_.start();
  QString text = QStringLiteral("%v / %m スキャン");
  if (scanCount >= kScansBeforeEstimate) {
    // Later scans handle fewer pixels than the first ones, so this errs long.
    const double perScan = running_.elapsed() / 1000.0 / scanCount;
    const double left = perScan * (maximum() - scanCount);
    text += QStringLiteral("  残り約%1秒").arg(std::ceil(left));
  }
  setFormat(text);
  setValue(scanCount);
}

void DifferenceProgress::End() {
  hide();
}

}  // namespace tkv::ui
