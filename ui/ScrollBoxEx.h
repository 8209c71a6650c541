#pragma once

#include <QScrollArea>
#include <functional>

class QScrollBar;

namespace tkv::ui {

// A scroll box that reports every scroll the user makes.
class TScrollBoxEx : public QScrollArea {
 public:
  explicit TScrollBoxEx(QWidget* parent);

  // Called with the box once for every scroll-bar action of the user on either
  // bar: a click on an arrow or the track, each step of dragging the thumb and
  // its release, the wheel, and the keys. It comes after the box's offsets and
  // content have moved, also when the action moved nothing (the box already at
  // its end). Setting a position from code never calls it.
  std::function<void(TScrollBoxEx* sender)> OnScroll;

  // Scroll offsets in pixels, 0 with the content's left (top) edge in sight.
  // Setting one clamps it to 0..range and moves the content at once.
  int HorzPosition() const;
  int VertPosition() const;
  void SetHorzPosition(int position);
  void SetVertPosition(int position);

 private:
  void WatchBar(QScrollBar* bar);
  void RaiseScroll();

  // The bar whose user action is about to move the box; OnScroll waits until
  // the move has happened.
  QScrollBar* moving_ = nullptr;
};

}  // namespace tkv::ui
