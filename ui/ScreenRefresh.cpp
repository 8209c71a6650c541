/*
 * Turns the refresh rate of a widget's screen into a timer interval.
 */
#include "ui/ScreenRefresh.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tkv::ui {

int ScreenRefreshInterval(const QWidget& widget) {
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  // Rates below 1, zero included, count as unknown, which also keeps the division below from a
  // zero divisor.
  const double rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
  // At 60 Hz, 16.67 becomes 17.
  return std::max(1, static_cast<int>(std::ceil(1000.0 / rate)));
}

}  // namespace tkv::ui
