#pragma once

#include <QWidget>
#include <vector>

#include "core/DisplayScale.h"

namespace tkv::ui {

// A vertical strip of a display rule's colours, level 0 at the bottom and 255
// at the top, labelled with the counts that reach its levels.
class ColourBar : public QWidget {
 public:
  explicit ColourBar(QWidget* parent);

  void SetRule(const DisplayRule& rule);
  const std::vector<LevelTick>& Ticks() const { return ticks_; }

  // The strip's place in the widget: level L is drawn at the row
  // StripTop() + (255 - L) * StripHeight() / 256.
  QRect Strip() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DisplayRule::Palette colours_{};
  std::vector<LevelTick> ticks_;
};

}  // namespace tkv::ui
