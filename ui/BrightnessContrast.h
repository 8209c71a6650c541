#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/DisplayScale.h"

class QPushButton;
class QSpinBox;

namespace tkv::ui {

class RangeHistogram;

// The brightness and contrast panel of a large view, after ImageJ's: the
// image's histogram with the display range's handles (RangeHistogram), the
// low and high counts as numbers, "自動" for the single-photon range and
// "リセット" for 0 to the largest count. Every change goes out through
// OnRange or OnLimits at once, so the view redraws while a handle moves;
// Show brings the panel back to what the view draws.
class BrightnessContrast : public QWidget {
 public:
  explicit BrightnessContrast(QWidget* parent);

  void Show(std::vector<std::int64_t> histogram, const DisplayRule& rule, CountRange range);

  // A range dragged or typed (low < high), to draw as a typed range.
  std::function<void(CountRange)> OnRange;
  // "自動" (SinglePhoton) or "リセット" (Full).
  std::function<void(ScaleLimits)> OnLimits;

  RangeHistogram* Histogram() const { return histogram_; }
  QSpinBox* Low() const { return low_; }
  QSpinBox* High() const { return high_; }
  QPushButton* Auto() const { return auto_; }
  QPushButton* Reset() const { return reset_; }

 private:
  void Typed();

  RangeHistogram* histogram_;
  QSpinBox* low_;
  QSpinBox* high_;
  QPushButton* auto_;
  QPushButton* reset_;
};

}  // namespace tkv::ui
