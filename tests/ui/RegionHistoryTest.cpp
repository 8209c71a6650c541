// Undo and redo of every kind of change of the regions, with real mouse
// events, menus and keys: each change undone with Ctrl+Z and done again with
// Ctrl+Shift+Z and Ctrl+Y, from a view, a large view and the 測定 window,
// gives back exactly the region file, numbers and hidden marks before and
// after it. Loading adds and replacing replaces, one step each.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <fstream>
#include <functional>

#include "core/RegionFile.h"
#include "tests/ui/RegionWorkbench.h"
#include "ui/LargeView.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/ScrollBoxEx.h"

namespace tkv::ui::testing {
namespace {

// Each test starts from the same two regions, numbers 1 and 3, with a large view open and a region
// file ready to load. The parameterised test makes one change from a table, then walks the shared
// undo history back and forth from three windows, comparing full snapshots of the region state.
// The remaining tests cover the numbers given on loading, gestures that must leave no step, and a
// text field that keeps the undo key to itself.
class RegionHistoryTest : public RegionWorkbenchTest {
 public:
  void SetUp() override {
    RegionWorkbenchTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // Three boxes, numbered 1..3 (at 1:1, box 1 covers viewport 100..140 x
    // 50..80), then 2 deleted: the next number is 4.
    RegionList& regions = form->Regions();
    regions.Add(Region(BoxShape{{120.5, 415.5}, 40, 30, 0}, "spot"));
    regions.Add(Region(CircleShape{{300.5, 300.5}, 10}));
    regions.Add(Region(BoxShape{{400.5, 100.5}, 20, 20, 0}, "sky"));
    regions.Remove(1);
    regions.Select(std::nullopt);
    large = form->OpenLargeView(2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a test reads it.
    std::ofstream(folder.File("two.reg")) << "image\ncircle(50,50,5) # text={a}\nbox(9,9,4,4)\n";
  }

  LargeView* large = nullptr;
};

// Make has to alter the state in exactly one undo step. Name becomes part of the test's name, so
// it must be unique and hold only letters, digits or underscores.
struct Change {
  const char* Name;
  std::function<void(RegionHistoryTest&)> Make;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// raw bytes.
void PrintTo(const Change& c, std::ostream* os) {
  *os << c.Name;
}

class EveryChange : public RegionHistoryTest, public ::testing::WithParamInterface<Change> {};

TEST_P(EveryChange, UndoesAndRedoesExactlyFromEveryWindow) {
  const RegionState before = State();
  // Read after SetUp instead of taken as zero, so that only the step made below is counted.
  const int steps = form->Regions().History()->index();
  GetParam().Make(*this);
  const RegionState after = State();
  // If the change did nothing, before and after would be equal and the undo and redo checks below
  // would prove nothing.
  ASSERT_NE(after, before);
  EXPECT_EQ(form->Regions().History()->index(), steps + 1) << "one step";

  QWidget* mainView = form->ScrollBoxEx1;
  QWidget* largeView = large->Controls().Box;
  QWidget* table = window->Table();
  // The history swings between the two states three times. Each window undoes once and redoes
  // once, and both redo keys are used, so the order of these presses matters: each one relies on
  // the state the last one left.
  PressKey(mainView, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(State(), before);
  PressKey(largeView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(State(), after);
  PressKey(table, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(State(), before);
  PressKey(mainView, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(State(), after);
  PressKey(largeView, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(State(), before);
  PressKey(table, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(State(), after);
}

const Change kChanges[] = {
    {"Draw",
     [](RegionHistoryTest& t) {
       // The menu is opened at an empty spot. The drag then sets a centre and a rim 10 pixels
       // away: a circle at image (200.5, 280.5) with radius 10.
       t.ChooseViewMenuItem(1, {5, 5}, QStringLiteral("円"));
       t.Drag(1, {200, 200}, {210, 200});
     }},
    {"Move",  // one step for a drag of several mouse moves
     [](RegionHistoryTest& t) {
       t.Drag(1, {120, 65}, {150, 95});
     }},
    {"Resize",
     [](RegionHistoryTest& t) {
       // SetUp leaves nothing selected, and the corner can be grabbed only on a selected region.
       // The selection is shared, so a click on view 1 serves the drag on view 3. The opposite
       // corner (100.5, 430.5) stays, which gives a 70 x 70 box.
       t.ClickAt(1, {120, 65});
       t.Drag(3, {140, 80}, {170, 120});  // the corner at image (140.5, 400.5)
     }},
    {"Delete",
     [](RegionHistoryTest& t) {
       t.ClickAt(1, {120, 65});
       t.PressKey(t.form->ScrollBoxEx1, Qt::Key_Delete, {});
     }},
    {"Background",
     [](RegionHistoryTest& t) {
       t.ChooseViewMenuItem(2, {120, 65}, QStringLiteral("背景に指定"));
     }},
    {"Rename",
     [](RegionHistoryTest& t) { t.TypeName(t.RowOf("Image 1", 3), QStringLiteral("月")); }},
    {"Hide",
     [](RegionHistoryTest& t) {
       t.ChooseTableMenuItem(t.window->Table(), t.RowOf("Image 2", 1), QStringLiteral("表示"));
     }},
    {"Duplicate",
     [](RegionHistoryTest& t) {
       // RowOf takes the region's number, not its index: number 3 is at index 1 once 2 is deleted.
       t.ChooseTableMenuItem(t.window->Table(), t.RowOf("Image 1", 3), QStringLiteral("複製"));
     }},
    {"DeleteFromTheTable",
     [](RegionHistoryTest& t) {
       t.ChooseTableMenuItem(t.window->Table(), t.RowOf("Image 2", 1), QStringLiteral("削除"));
     }},
    {"Clear",
     [](RegionHistoryTest& t) {
       t.ChooseTableMenuItem(t.window->ComparisonTable(), 0, QStringLiteral("すべての領域を削除"));
     }},
    {"Load",
     [](RegionHistoryTest& t) {
       // The answer is queued before the click, because the click is what asks for a file.
       t.dialogs.OpenAnswers.push_back(QString::fromStdString(t.folder.File("two.reg")));
       QTest::mouseClick(t.window->findChild<QPushButton*>("LoadRegionsButton"), Qt::LeftButton);
     }},
    {"Replace",
     [](RegionHistoryTest& t) {
       t.dialogs.OpenAnswers.push_back(QString::fromStdString(t.folder.File("two.reg")));
       QTest::mouseClick(t.window->findChild<QPushButton*>("ReplaceRegionsButton"), Qt::LeftButton);
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, EveryChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RegionHistoryTest, LoadAddsAndReplaceReplacesUnderNewNumbers) {
  const std::vector<Region> file = ReadRegionFile(folder.File("two.reg")).Regions;
  const std::vector<Region> drawn = form->Regions().Regions();
  dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File("two.reg")));
  QTest::mouseClick(window->findChild<QPushButton*>("LoadRegionsButton"), Qt::LeftButton);
  std::vector<Region> added = drawn;
  added.insert(added.end(), file.begin(), file.end());
  EXPECT_EQ(form->Regions().Regions(), added);
  // The kept regions hold 1 and 3, the loaded ones take 4 and 5, and the freed 2 is not reused.
  EXPECT_EQ(form->Regions().Numbers(), (std::vector<std::size_t>{1, 3, 4, 5}));

  dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File("two.reg")));
  QTest::mouseClick(window->findChild<QPushButton*>("ReplaceRegionsButton"), Qt::LeftButton);
  EXPECT_EQ(form->Regions().Regions(), file);
  // Replacing does not restart the numbers: they go on from 5.
  EXPECT_EQ(form->Regions().Numbers(), (std::vector<std::size_t>{6, 7}));
  EXPECT_TRUE(dialogs.Messages.empty());
}

// A drag that ends where it began, and a click on a region, leave no step.
TEST_F(RegionHistoryTest, AClickOrADragBackIsNoStep) {
  const int steps = form->Regions().History()->index();
  ClickAt(1, {120, 65});
  QTest::mousePress(Viewport(1), Qt::LeftButton, {}, {120, 65});
  QTest::mouseMove(Viewport(1), {160, 90});
  QTest::mouseMove(Viewport(1), {120, 65});
  QTest::mouseRelease(Viewport(1), Qt::LeftButton, {}, {120, 65});
  EXPECT_EQ(form->Regions().History()->index(), steps);
  // The count includes undone steps as well, so a step that was pushed and then taken back would
  // show here though the index would not.
  EXPECT_EQ(form->Regions().History()->count(), steps);
}

// Typing in 探索距離 keeps Ctrl+Z for its own text.
TEST_F(RegionHistoryTest, TheSearchDistanceFieldKeepsItsOwnUndo) {
  const RegionState before = State();
  QTest::keyClicks(form->Edit1, QStringLiteral("5"));
  const QString typed = form->Edit1->text();
  PressKey(form->Edit1, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(State(), before);
  // Both halves matter: the regions stay as they were, and the key press did reach the field's own
  // undo.
  EXPECT_NE(form->Edit1->text(), typed);
}

}  // namespace
}  // namespace tkv::ui::testing
