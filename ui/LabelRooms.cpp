#include "ui/LabelRooms.h"

#include <algorithm>

#include "ui/StdControls.h"

namespace tkv::ui {

namespace {

constexpr int Gap = 2;  // between a label's text and what stops it

int RoomOf(const TLabel& label) {
  const QWidget* parent = label.parentWidget();
  const QRect place = label.geometry();
  // The frame of a group box takes a pixel or two at its right edge.
  int right = parent->width() - 2 * Gap;
  for (const QObject* child : parent->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(child);
    if (!sibling || sibling == &label || dynamic_cast<const TLabel*>(sibling)) continue;
    const QRect other = sibling->geometry();
    const bool sameLine = other.top() <= place.bottom() && other.bottom() >= place.top();
    if (sameLine && other.left() > place.left()) right = std::min(right, other.left() - Gap);
  }
  return right - place.left();
}

}  // namespace

void GiveLabelsRoom(QWidget& root, const QList<QWidget*>& fileLabels) {
  for (QLabel* child : root.findChildren<QLabel*>()) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label) continue;
    const bool file = fileLabels.contains(label);
    // A start text always shows as it always did, even where it touches a
    // control beside it.
    const int room = std::max(RoomOf(*label), label->sizeHint().width());
    label->SetRoom(room, file ? LabelFit::ElideMiddle : LabelFit::Narrow);
  }
}

}  // namespace tkv::ui
