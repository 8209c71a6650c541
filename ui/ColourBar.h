#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ColourBarAxis.h"
#include "core/DisplayScale.h"

namespace tkv::ui {

// A vertical strip that shows how a view colours its counts: from the
// axis's low count at the bottom row to its high count at the top row, each
// row in the colour the view's rule gives the count at that place (see
// core/ColourBarAxis.h), labelled with the counts at its ends and round
// counts between; below it, apart, a square in the colour of a count of 0
// when the strip does not start at 0.
class ColourBar : public QWidget {
 public:
  explicit ColourBar(QWidget* parent);

  void SetMapping(const DisplayRule& rule, const ColourBarAxis& axis);
  const ColourBarAxis& Axis() const { return axis_; }
  // The labelled counts, from the bottom up.
  const std::vector<std::uint16_t>& Labels() const { return labels_; }

  // Where the strip is drawn: its top row shows Axis().Ends.High, its bottom
  // row Axis().Ends.Low.
  QRect Strip() const;
  // The square in the colour of a count of 0; empty when the strip itself
  // starts at 0.
  QRect ZeroSwatch() const;
  // The row of the strip at which `count` lies.
  int RowOf(double count) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ChooseLabels();

  std::optional<DisplayRule> rule_;
  ColourBarAxis axis_;
  std::vector<std::uint16_t> labels_;
};

}  // namespace tkv::ui
