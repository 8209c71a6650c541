// The shifter combo boxes raise Select only when the user picks an item:
// finishing an edit (Enter, leaving the box) selects nothing, also when the
// text matches an item, and closing the window with the focus in a box runs
// no handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StdControls.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

class ComboBoxTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Something to draw, so that any redraw changes the white start picture.
    form->Workspace.Plane1 = tkv::testing::FilledBlock(1, 1, 64, 48, 200);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  void FocusCombo() {
    form->ComboBox1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBox1->hasFocus(); }));
  }
};

TEST_F(ComboBoxTest, FinishingAnEditSelectsNothing) {
  struct Row {
    const char* name;
    std::function<void(TForm1&)> finish;
  };
  const Row rows[] = {
      {"Enter", [](TForm1& f) { QTest::keyClick(f.ComboBox1, Qt::Key_Return); }},
      {"Tab to the next control", [](TForm1& f) { QTest::keyClick(f.ComboBox1, Qt::Key_Tab); }},
      {"click on another control", [](TForm1& f) { QTest::mouseClick(f.Edit1, Qt::LeftButton); }},
  };
  const std::vector<std::uint8_t> white(PlaneSize * 3, 255);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TComboBox& combo = *form->ComboBox1;
    combo.SetItemIndex(-1);
    combo.setEditText(QStringLiteral("8"));
    FocusCombo();
    QSignalSpy selects(&combo, &TComboBox::Select);

    row.finish(*form);
    QApplication::processEvents();

    EXPECT_EQ(selects.count(), 0);
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("8"));
    EXPECT_TRUE(PictureBytes(*form->Image1) == white);  // not redrawn
  }
}

// A typed text that names no item's start is never applied, not even when
// the edit is finished; the shifter stays that of the selected item.
TEST_F(ComboBoxTest, TypedTextIsNeverApplied) {
  TComboBox& combo = *form->ComboBox1;
  FocusCombo();
  QTest::keyClick(&combo, Qt::Key_Down);  // item "1"
  ASSERT_EQ(form->Workspace.SettingsOf(1).Shifter, 1);
  const auto picture = PictureBytes(*form->Image1);
  QSignalSpy selects(&combo, &TComboBox::Select);

  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "x");
  QTest::keyClick(&combo, Qt::Key_Return);
  QTest::keyClick(&combo, Qt::Key_Tab);

  EXPECT_EQ(selects.count(), 0);
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(form->Workspace.SettingsOf(1).Shifter, 1);
  EXPECT_TRUE(PictureBytes(*form->Image1) == picture);
}

// Picking in the drop-down list with the keys selects the item once.
TEST_F(ComboBoxTest, PickingInTheListSelectsOnce) {
  TComboBox& combo = *form->ComboBox1;
  FocusCombo();
  QSignalSpy selects(&combo, &TComboBox::Select);
  combo.showPopup();
  QAbstractItemView* list = combo.view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
  list->setCurrentIndex(list->model()->index(11, 0));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));

  EXPECT_EQ(selects.count(), 1);
  EXPECT_EQ(combo.ItemIndex(), 11);
  EXPECT_EQ(form->Workspace.SettingsOf(1).Shifter, 12);
}

// Destroying the window moves the focus out of the box while the window's
// parts are being destroyed; nothing may be selected or drawn then.
TEST_F(ComboBoxTest, DestroyingTheWindowWithTheFocusInABoxSelectsNothing) {
  FocusCombo();
  int selects = 0;
  QObject counter;
  QObject::connect(form->ComboBox1, &TComboBox::Select, &counter, [&] { ++selects; });
  form.reset();
  EXPECT_EQ(selects, 0);
}

}  // namespace
}  // namespace tkv::ui::testing
