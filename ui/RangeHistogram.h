#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/DisplayScale.h"

namespace tkv::ui {

// The histogram of an image with the display range on it, as in ImageJ's
// brightness and contrast window: pixels per count as bars (log scale, so
// that a few bright pixels show beside 300,000 empty ones), under them a
// strip in the colour the view gives each count, and two handles at the low
// and the high count of the range. Dragging a handle with the left button
// (or pressing anywhere, which takes the nearer handle there) moves it and
// reports the new range at every step; the low stays below the high.
class RangeHistogram : public QWidget {
 public:
  explicit RangeHistogram(QWidget* parent);

  // What to show: pixels per count from 0 (CountHistogram), the rule the view
  // draws by and the range its handles mark. The axis spans 0 to the larger
  // of the largest count and the range's top.
  void Show(std::vector<std::int64_t> histogram, const DisplayRule& rule, CountRange range);
  CountRange Range() const { return range_; }
  // The largest count on the axis.
  int Top() const { return top_; }

  // Called with the range at every step of a drag.
  std::function<void(CountRange)> OnRangeDragged;

  // The plot's place, and the x of a count (its bar's centre) in it.
  QRect Plot() const;
  int XOf(double count) const;
  // The count under x.
  int CountAtX(int x) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Handle { None, Low, High };
  void MoveHandle(int x);

  std::vector<std::int64_t> histogram_;
  std::optional<DisplayRule> rule_;
  CountRange range_{0, 1};
  int top_ = 1;
  Handle dragged_ = Handle::None;
};

}  // namespace tkv::ui
