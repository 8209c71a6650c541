/*
 * Gives a chart axis its range, ticks at multiples of a round step, and labels that match the
 * step.
 */
#include "ui/RoundAxis.h"

#include <QtCharts/QValueAxis>
#include <cmath>

#include "core/RoundTicks.h"

namespace tkv::ui {

void SetRoundRange(QValueAxis* axis, double low, double high, int maxTicks, bool wholeNumbers) {
  if (!(high > low)) high = low + 1;
  const double step = RoundTickStep(low, high, maxTicks, wholeNumbers ? 1 : 0);
  axis->setRange(low, high);
  axis->setTickType(QValueAxis::TicksDynamic);
  // Ticks are counted from 0, not from `low`, so they stay on multiples of the step whatever the
  // range starts with.
  axis->setTickAnchor(0);
  axis->setTickInterval(step);
  // A step of 0.05 gives ceil(1.30) = 2 decimals. The 1e-9 keeps a rounding error in log10 from
  // giving 0.01 a third one.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  axis->setLabelFormat(decimals == 0 ? QStringLiteral("%d")
                                     : QStringLiteral("%.%1f").arg(decimals));
}

}  // namespace tkv::ui
