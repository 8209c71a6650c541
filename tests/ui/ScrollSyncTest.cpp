// Scroll synchronisation through real scroll-bar interaction: dragging the
// thumb, the arrows, the wheel and the keys.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"

namespace tkv::ui::testing {
namespace {

struct Offsets {
  int h, v;
  friend bool operator==(const Offsets&, const Offsets&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Offsets& o) {
    return out << "(" << o.h << ", " << o.v << ")";
  }
};

Offsets OffsetsOf(const TScrollBoxEx* box) {
  return {box->HorzPosition(), box->VertPosition()};
}

QRect ThumbOf(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                      bar);
}

void SendWheel(QWidget* target, int angleDelta) {
  const QPoint at = target->rect().center();
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &wheel);
}

class ScrollSyncTest : public FormTest {
 protected:
  std::array<TScrollBoxEx*, 3> Boxes() const {
    return {form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3};
  }
  // Counts the OnScroll events of every box, still running the handlers.
  void CountScrollEvents() {
    for (TScrollBoxEx* box : Boxes()) {
      box->OnScroll = [this, handler = box->OnScroll](TScrollBoxEx* sender) {
        ++scrollEvents;
        handler(sender);
      };
    }
  }
  int scrollEvents = 0;
};

// Dragging the vertical thumb of box 2 moves boxes 1 and 3 with it at every
// step of the drag, and also gives them the horizontal offset of box 2.
TEST_F(ScrollSyncTest, DraggingTheThumbMovesTheOtherBoxesDuringTheDrag) {
  form->ScrollBoxEx2->SetHorzPosition(30);
  QScrollBar* bar = form->ScrollBoxEx2->verticalScrollBar();
  const QPoint start = ThumbOf(bar).center();
  QTest::mousePress(bar, Qt::LeftButton, {}, start);
  for (const int dy : {10, 25, 40}) {
    QTest::mouseMove(bar, start + QPoint(0, dy));
    const Offsets moved = OffsetsOf(form->ScrollBoxEx2);
    EXPECT_GT(moved.v, 0);
    EXPECT_EQ(moved.h, 30);
    EXPECT_EQ(OffsetsOf(form->ScrollBoxEx1), moved) << "dy " << dy;
    EXPECT_EQ(OffsetsOf(form->ScrollBoxEx3), moved) << "dy " << dy;
  }
  QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(0, 40));
  // The pictures moved too, not just the bars.
  EXPECT_EQ(form->Image1->pos(), -QPoint(30, OffsetsOf(form->ScrollBoxEx2).v));
  EXPECT_EQ(form->Image3->pos(), form->Image1->pos());
}

TEST_F(ScrollSyncTest, ArrowWheelAndKeysOfEachBoxMoveTheOthers) {
  // Box 1: a click on the right arrow of the horizontal bar.
  QScrollBar* horizontal = form->ScrollBoxEx1->horizontalScrollBar();
  QTest::mouseClick(horizontal, Qt::LeftButton, {},
                    QPoint(horizontal->width() - 3, horizontal->height() / 2));
  const Offsets afterArrow = OffsetsOf(form->ScrollBoxEx1);
  EXPECT_GT(afterArrow.h, 0);
  for (TScrollBoxEx* box : Boxes()) EXPECT_EQ(OffsetsOf(box), afterArrow);

  // Box 3: the wheel over the picture.
  SendWheel(form->ScrollBoxEx3->viewport(), -120);
  const Offsets afterWheel = OffsetsOf(form->ScrollBoxEx3);
  EXPECT_GT(afterWheel.v, 0);
  EXPECT_EQ(afterWheel.h, afterArrow.h);
  for (TScrollBoxEx* box : Boxes()) EXPECT_EQ(OffsetsOf(box), afterWheel);

  // Box 2: Page Down and Right with the box focused.
  form->ScrollBoxEx2->setFocus();
  QTest::keyClick(form->ScrollBoxEx2, Qt::Key_PageDown);
  QTest::keyClick(form->ScrollBoxEx2, Qt::Key_Right);
  const Offsets afterKeys = OffsetsOf(form->ScrollBoxEx2);
  EXPECT_GT(afterKeys.v, afterWheel.v);
  EXPECT_GT(afterKeys.h, afterWheel.h);
  for (TScrollBoxEx* box : Boxes()) EXPECT_EQ(OffsetsOf(box), afterKeys);
}

// Off: each box scrolls alone. Turned on, nothing moves until the next scroll
// of any box; even one that does not move that box then aligns the others.
TEST_F(ScrollSyncTest, SyncOffThenOnAlignsAtTheNextScroll) {
  QTest::mouseClick(form->RadioButton16, Qt::LeftButton);
  EXPECT_FALSE(form->Workspace.ScrollSync);
  form->ScrollBoxEx1->setFocus();
  QTest::keyClick(form->ScrollBoxEx1, Qt::Key_PageDown);
  const Offsets one = OffsetsOf(form->ScrollBoxEx1);
  EXPECT_GT(one.v, 0);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx2), Offsets({0, 0}));
  SendWheel(form->ScrollBoxEx3->viewport(), -240);
  const Offsets three = OffsetsOf(form->ScrollBoxEx3);
  EXPECT_NE(three, one);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx1), one);

  QTest::mouseClick(form->RadioButton15, Qt::LeftButton);
  EXPECT_TRUE(form->Workspace.ScrollSync);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx1), one);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx2), Offsets({0, 0}));

  // Box 2 is at the top: scrolling up moves nothing there, yet aligns 1 and 3.
  form->ScrollBoxEx2->setFocus();
  QTest::keyClick(form->ScrollBoxEx2, Qt::Key_Up);
  for (TScrollBoxEx* box : Boxes()) EXPECT_EQ(OffsetsOf(box), Offsets({0, 0}));
}

// The handler writes the other boxes' offsets in the order A horizontal,
// B horizontal, A vertical, B vertical, and no write raises OnScroll.
TEST_F(ScrollSyncTest, HandlerWritesInOrderAndCodeRaisesNoScroll) {
  QTest::mouseClick(form->RadioButton16, Qt::LeftButton);
  form->ScrollBoxEx2->SetHorzPosition(11);
  form->ScrollBoxEx2->SetVertPosition(12);
  form->ScrollBoxEx3->SetHorzPosition(21);
  form->ScrollBoxEx3->SetVertPosition(22);
  QTest::mouseClick(form->RadioButton15, Qt::LeftButton);
  CountScrollEvents();

  std::vector<std::string> writes;
  auto watch = [&](QScrollBar* bar, std::string name) {
    QObject::connect(bar, &QScrollBar::valueChanged,
                     [&writes, name](int) { writes.push_back(name); });
  };
  watch(form->ScrollBoxEx2->horizontalScrollBar(), "2h");
  watch(form->ScrollBoxEx2->verticalScrollBar(), "2v");
  watch(form->ScrollBoxEx3->horizontalScrollBar(), "3h");
  watch(form->ScrollBoxEx3->verticalScrollBar(), "3v");

  form->ScrollBoxEx1->setFocus();
  QTest::keyClick(form->ScrollBoxEx1, Qt::Key_Down);
  EXPECT_EQ(writes, (std::vector<std::string>{"2h", "3h", "2v", "3v"}));
  EXPECT_EQ(scrollEvents, 1);
  const Offsets one = OffsetsOf(form->ScrollBoxEx1);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx2), one);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx3), one);

  // Positions set from code: clamped, content moved, no OnScroll anywhere.
  form->ScrollBoxEx2->SetHorzPosition(100000);
  form->ScrollBoxEx2->SetVertPosition(-5);
  EXPECT_EQ(form->ScrollBoxEx2->HorzPosition(),
            form->ScrollBoxEx2->horizontalScrollBar()->maximum());
  EXPECT_EQ(form->ScrollBoxEx2->VertPosition(), 0);
  EXPECT_EQ(form->Image2->pos(), QPoint(-form->ScrollBoxEx2->HorzPosition(), 0));
  EXPECT_EQ(scrollEvents, 1);
  EXPECT_EQ(OffsetsOf(form->ScrollBoxEx1), one);
}

}  // namespace
}  // namespace tkv::ui::testing
