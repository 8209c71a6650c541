#pragma once

class QWidget;

namespace tkv::ui {

// The interval, in whole milliseconds, of a check made at most once per
// refresh of the screen `widget` is on (the primary screen before it is
// shown; 60 Hz when the screen does not tell): 1000 / rate rounded up.
int ScreenRefreshInterval(const QWidget& widget);

}  // namespace tkv::ui
