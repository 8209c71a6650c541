#pragma once

#include <QObject>
#include <functional>

namespace tkv::ui {

// Esc stops a running command from any window of the program (the main
// window, a large view, the "測定" window), as "中断" does. While nothing
// runs, or while a modal box, a dialog or a menu is open (whose own Esc
// closes it), the key goes on as before, so that Esc still drops a polygon
// being drawn. Watches every key press of the application while it lives.
class EscapeStopsRun : public QObject {
 public:
  // `running` tells whether a command runs; `stop` stops it.
  EscapeStopsRun(QObject* parent, std::function<bool()> running, std::function<void()> stop);
  ~EscapeStopsRun() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> running_;
  std::function<void()> stop_;
};

}  // namespace tkv::ui
